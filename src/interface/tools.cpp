#include "interface/tools.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>

#include "eval/eval.h"
#include "interface/commands.h"
#include "interface/display.h"
#include "interface/game.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

constexpr int EPD_LINE_SIZE = 2000;

// A suite position replaces the game: nothing of the old record may be
// taken back or counted for repetitions on it.
void start_fresh_game() {
    ply = 0;
    game_ply = 0;
    fifty = 0;
    hash_history[0] = hash;
}

// The statistics block of a suite position: as after a game move, with
// the material and evaluation only and no key line.
void print_epd_stats(long ms) {
    const double nodes = static_cast<double>(node_count);
    std::printf("\nNodes: %ld (%0.2f%% qnodes)\n", node_count,
                nodes > 0 ? 100.0 * static_cast<double>(qnode_count) / nodes : 0.0);
    print_nps_line(ms);
    std::printf("ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%\n", ecache_probes,
                ecache_hits,
                static_cast<double>(ecache_hits) / (static_cast<double>(ecache_probes) + 1) * 100);
    std::printf("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n", tt_stores,
                tt_probes, tt_hits,
                static_cast<double>(tt_hits) / (static_cast<double>(tt_probes) + 1) * 100);
    std::printf("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n", static_cast<int>(null_tries),
                static_cast<int>(null_cuts),
                static_cast<double>(null_cuts) * 100 / (static_cast<double>(null_tries) + 1),
                static_cast<int>(threat_exts));
    std::printf("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n", check_exts,
                drop_reductions, futility_prunes);
    std::printf("EGTB Hits: %d  EGTB Probes: %d  Efficiency: %3.1f%%\n", static_cast<int>(egtb_hits),
                static_cast<int>(egtb_probes),
                static_cast<double>(egtb_hits) * 100 / (static_cast<double>(egtb_probes) + 1));
    std::printf("Move ordering : %f%%\n",
                static_cast<double>(first_fail_highs) * 100 / (static_cast<double>(fail_highs) + 1));
    std::printf("Material score: %d   Eval : %d\n", material, eval());
    std::printf("\n");
}

// ---- EPD operations ----

// The EPD operation opcode ("bm", "am") in the operations after the four
// position fields; *operands is set to the text after the opcode (up to
// its ";" or the end). Quoted operands are skipped whole.
int find_operation(const char* line, const char* opcode, const char** operands) {
    const char* p = line;
    for (int field = 0; field < 4; field++) {
        while (*p == ' ' || *p == '\t') p++;
        while (*p && *p != ' ' && *p != '\t') p++;
    }
    const size_t len = std::strlen(opcode);
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == ';') p++;
        if (!*p) return 0;
        const char* word = p;
        while (*p && *p != ' ' && *p != '\t' && *p != ';') p++;
        const int is_opcode = static_cast<size_t>(p - word) == len && std::strncmp(word, opcode, len) == 0;
        if (is_opcode) {
            *operands = p;
            return 1;
        }
        // Skip the rest of this operation.
        int quoted = 0;
        while (*p && (quoted || *p != ';')) {
            if (*p == '"') quoted ^= 1;
            p++;
        }
    }
}

// Does an operand of the operation starting at operands name m?
int operands_name_move(const char* operands, const Move& m) {
    const char* p = operands;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p || *p == ';') return 0;
        char token[32];
        int n = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != ';') {
            if (n < static_cast<int>(sizeof token) - 1) token[n++] = *p;
            p++;
        }
        token[n] = '\0';
        if (text_names_move(token, m)) return 1;
    }
}

// A suite line that holds a position: its first field is a board of eight
// ranks (hands in brackets allowed) with at least one piece.
int holds_position(const char* line) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') p++;
    int slashes = 0, pieces_seen = 0, in_hands = 0;
    for (; *p && *p != ' ' && *p != '\t'; p++) {
        if (in_hands || *p == '[') in_hands = *p != ']';  // the hands are read_fen's business
        else if (*p == '/') slashes++;
        else if (std::strchr("PNBRQKpnbrqk", *p)) pieces_seen++;
        else if (!std::strchr("12345678[]~-", *p)) return 0;
    }
    return slashes >= 7 && pieces_seen > 0;
}

// Lines sent while the suite runs: pings (and the status and move-now
// requests, which mean nothing between searches) are handled at once; any
// other line ends the run and is left to the command loop, as is the end of
// input. Returns 1 when the run must end.
int suite_interrupted() {
    if (!input_polled()) return 0;
    while (held_line_count() > 0 || input_waiting(stdin)) {
        char text[LINE_SIZE];
        if (!take_first_held_line(text) && !read_line(stdin, text, LINE_SIZE)) return 1;
        if (!text[0]) continue;
        if (std::strncmp(text, "ping", sizeof "ping" - 1) == 0 || std::strcmp(text, "?") == 0 ||
            std::strcmp(text, ".") == 0) {
            process_line(text);
            continue;
        }
        hold_input_line(text);
        return 1;
    }
    return 0;
}

// Loops per second for loops run in ms milliseconds; a loop too quick for
// the millisecond clock counts as taking one millisecond.
int rate(long loops, long ms) {
    if (ms < 1) ms = 1;
    const double r = static_cast<double>(loops) / (static_cast<double>(ms) * 0.001);
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

}  // namespace

void run_epd_suite() {
    char name[LINE_SIZE];
    std::printf("\nName of EPD testsuite: ");
    if (!read_line(stdin, name, LINE_SIZE)) name[0] = '\0';
    std::printf("\nTime per move (s): ");
    const int seconds = read_seconds_line();
    std::printf("\n");
    run_epd_file(name, seconds);
}

void run_epd_file(const char* name, int seconds) {
    char why[96];
    FILE* suite = open_data_file(name, why, sizeof why);
    if (!suite) {
        if (errno == ENOENT) std::printf("Cannot open EPD testsuite \"%s\".\n", name);
        else std::printf("Cannot open EPD testsuite \"%s\": it %s.\n", name, why);
        return;
    }
    int count = 0, solved = 0;
    long last_ms = 0;
    char line[EPD_LINE_SIZE];
    while (!suite_interrupted() && read_line(suite, line, EPD_LINE_SIZE)) {
        if (!holds_position(line)) continue;  // blank lines, comments
        if (!read_fen(line)) {
            std::printf("Illegal position: %s; board unchanged.\n", fen_refusal());
            continue;
        }
        count++;
        pn_root_black = white_to_move ? 0 : 1;
        clear_tt();
        compute_hash();
        start_fresh_game();
        display_board(stdout, 1);
        pn_forced_win = 0;
        std::printf("Time: %f\n", static_cast<double>(last_ms) * 0.001);

        fixed_move_time = seconds * 100;
        game_result = RESULT_NONE;  // each position is a game of its own
        const long t0 = process_clock_ms();
        const Move m = think();
        const long t1 = process_clock_ms();
        ply = 0;
        last_ms = t1 - t0;
        print_epd_stats(last_ms);

        if (pn_forced_win) {
            solved++;
        } else {
            const char* operands = nullptr;
            int found = 0;
            if (find_operation(line, "bm", &operands)) {
                found = operands_name_move(operands, m);
            } else if (find_operation(line, "am", &operands)) {
                found = !operands_name_move(operands, m);
            } else {
                std::printf("No best-move or avoid-move found!");
            }
            std::printf(found ? "Solution found.\n" : "Solution not found.\n");
            solved += found;
        }
        std::printf("Solved: %d/%d\n", solved, count);
    }
    std::fclose(suite);
    std::printf("\n");
}

void speed_test() { speed_test_counts(5000000, 50000000, 50000000, 10000000); }

void speed_test_counts(long movegen_loops, long make_loops, long cycle_loops, long eval_loops) {
    read_fen(SPEED_FEN);
    start_fresh_game();
    Move list[MAX_MOVES];
    captures = 0;
    gen_moves(list);  // the list for the loops below, whatever movegen_loops is

    long t0 = process_clock_ms();
    for (long i = 0; i < movegen_loops; i++) gen_moves(list);
    long t1 = process_clock_ms();
    std::printf("Movegen speed: %d/s\n", rate(movegen_loops, t1 - t0));

    const int n = num_moves;
    if (n == 0) {
        std::printf("No moves in the test position.\n");
        return;
    }
    t0 = process_clock_ms();
    for (long k = 0, i = 0; k < make_loops; k++) {
        make_move(list, static_cast<int>(i));
        unmake_move(list, static_cast<int>(i));
        if (++i == n) i = 0;
    }
    t1 = process_clock_ms();
    std::printf("Make+unmake speed: %d/s\n", rate(make_loops, t1 - t0));

    const int checked = in_check();
    t0 = process_clock_ms();
    for (long k = 0, i = 0; k < cycle_loops; k++) {
        make_move(list, static_cast<int>(i));
        check_legal(list, static_cast<int>(i), checked);
        unmake_move(list, static_cast<int>(i));
        if (++i == n) i = 0;
    }
    t1 = process_clock_ms();
    std::printf("Movecycle speed: %d/s\n", rate(cycle_loops, t1 - t0));

    reset_ecache();
    t0 = process_clock_ms();
    for (long k = 0; k < eval_loops; k++) {
        eval();
        hash += 1;  // every evaluation misses the cache
    }
    t1 = process_clock_ms();
    std::printf("Eval speed: %d/s\n", rate(eval_loops, t1 - t0));
    compute_hash();
}
