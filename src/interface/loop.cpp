/*
 * Defines the global game, clock and mode variables and runs the loop that reads a line from
 * standard input, lowercases it and tries it as a command. The command tests read the same static
 * line buffer that the loop fills. Startup has to come before the loop, since it prepares the hash
 * keys, the rule set and the first position. End of input and the quit commands both end the
 * process through the same shutdown function.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interface/display.h"
#include "interface/game.h"
#include "position/board.h"
#include "position/zobrist.h"

int game_result;
int xboard_mode;
int computer_side;
int post_thinking;
int ponder_enabled = 1;
int pondering;
int analyze_mode;
int pn_root_black;
int moves_per_tc = 40;
int tc_minutes = 5;
int tc_seconds;
int tc_increment;
int time_left = 30000;
int opp_time_left;
int fixed_move_time;
int time_bank;
int max_depth = 40;
int own_rating = 2000, opp_rating = 2000;
char game_text[GAME_TEXT_SIZE];

namespace {
char line[LINE_SIZE];
int display_on = 1;
int input_ended;
}  // namespace

int read_line(FILE* in, char* buf, int size) {
    // The result is 0 only when nothing could be read; an empty line or a last line without a
    // newline still returns 1.
    int n = 0;
    int c;
    int got = 0;
    while ((c = std::fgetc(in)) != EOF) {
        got = 1;
        if (c == '\n') break;
        // Characters beyond size - 1 are read and dropped, so the rest of a long line is not taken
        // for the next one.
        if (n < size - 1) buf[n++] = static_cast<char>(c);
    }
    if (n > 0 && buf[n - 1] == '\r') n--;
    buf[n] = '\0';
    return got;
}

void print_banner() {
    std::printf("\nKolvo 0.1 (2026-12-22)\n\n");
    std::printf("Kolvo comes with ABSOLUTELY NO WARRANTY; for details type 'warranty'.\n");
    std::printf("This is free software, and you are welcome to redistribute it\n");
    std::printf("under certain conditions; type 'distribution' for details.\n\n");
}

void startup() {
    init_zobrist();
    variant = NORMAL;
    set_piece_values(NORMAL);
    print_banner();
    init_game();
    compute_hash();
    game_ply = 0;
    hash_history[0] = hash;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
}

void shutdown_engine() { std::exit(0); }

namespace {

bool is_exact(const char* word) { return std::strcmp(line, word) == 0; }
bool is_prefix(const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }
const char* argument_of(const char* word) {
    // The extra 1 skips the separator: for "setboard X" n is 9 and the result points at X. A bare
    // "setboard" has length 8 and gives an empty string.
    size_t n = std::strlen(word) + 1;
    return std::strlen(line) >= n ? line + n : "";
}

// Returns 1 when the line was a command.
int run_command() {
    if (is_exact("quit") || is_exact("exit")) {
        shutdown_engine();
        std::exit(0);
    }
    if (is_exact("new")) {
        init_game();
        compute_hash();
        game_ply = 0;
        hash_history[0] = hash;
        game_text[0] = '\0';
        return 1;
    }
    if (is_prefix("setboard")) {
        if (!read_fen(argument_of("setboard")))
            std::printf("Illegal position: too many pieces\n");
        return 1;
    }
    return 0;
}

}  // namespace

void command_loop() {
    for (;;) {
        if (xboard_mode == 0) {
            if (display_on) {
                std::printf("\n");
                display_board(1 - computer_side);
            }
            std::printf("Kolvo: ");
        }
        if (!read_line(stdin, line, LINE_SIZE)) {
            input_ended = 1;
            shutdown_engine();
        }
        // A line with "setboard" keeps its case, because in FEN the case of a letter tells White's
        // pieces from Black's.
        if (!std::strstr(line, "setboard"))
            for (char* p = line; *p; p++)
                if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        if (!run_command() && xboard_mode == 0) std::printf("Illegal move: %s\n", line);
    }
}
