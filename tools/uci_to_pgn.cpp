// Turns games given as coordinate move lists into PGN with Kolvo's own SAN,
// so that the book builder reads every move back.
//
// Input, one game per line:  VARIANT EVENT MOVE MOVE ...
//   VARIANT  normal, crazyhouse, bughouse, suicide, giveaway or losers
//   EVENT    a word for the Event tag
//   MOVE     coordinate text (e2e4, e7e8q, P@e4; drops in either case)
// Output: one PGN game per input line. A move that is not legal ends the
// game there (reported on standard error). The result is the decided one
// when the last position is mate or stalemate in normal chess or
// crazyhouse, else "*".
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/game.h"
#include "interface/options.h"
#include "position/notation.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/variants.h"
#include "position/zobrist.h"

namespace {

// 1 when another legal move has the same SAN text (the writer qualifies by
// the first other move only, so two knights on one file and a third can
// share a text).
int shares_san(const Move& m, const char* san) {
    Move list[MAX_MOVES];
    gen_moves(list);
    int n = num_moves;
    for (int i = 0; i < n; i++) {
        if (list[i].target != m.target || same_move(list[i], m)) continue;
        char other[MOVE_TEXT_SIZE];
        move_to_san(other, list[i]);
        if (std::strcmp(other, san) == 0) return 1;
    }
    return 0;
}

// Piece letter, origin and target squares: "Ng8e7", "Nc6xe7".
void long_san(char* san, const Move& m) {
    static const char LETTER[] = "FPPNNKKRRQQBBE";
    char suffix[4] = "";
    size_t len = std::strlen(san);
    if (len && (san[len - 1] == '+' || san[len - 1] == '#')) {
        suffix[0] = san[len - 1];
        suffix[1] = '\0';
    }
    std::snprintf(san, MOVE_TEXT_SIZE, "%c%c%d%s%c%d%s", LETTER[board[m.from]], 'a' + file_of[m.from] - 1,
                  rank_of[m.from], board[m.target] != EMPTY ? "x" : "", 'a' + file_of[m.target] - 1,
                  rank_of[m.target], suffix);
}

void convert(char* line, int game) {
    char* save = nullptr;
    const char* vname = strtok_r(line, " \t\r\n", &save);
    const char* event = strtok_r(nullptr, " \t\r\n", &save);
    if (!vname || !event) return;
    const RuleSet* rules = variant_named(vname);
    if (!rules) {
        std::fprintf(stderr, "game %d: unknown variant %s\n", game, vname);
        return;
    }
    variant = rules->variant;
    giveaway = rules->giveaway;
    set_piece_values(variant);
    init_game();
    compute_hash();
    game_ply = 0;
    hash_history[0] = hash;

    std::string text;
    int plies = 0;
    for (const char* tok; (tok = strtok_r(nullptr, " \t\r\n", &save));) {
        Move m;
        if (game_ply >= MAX_GAME_PLY - 1 || !match_move_text(tok, &m)) {
            std::fprintf(stderr, "game %d: move %s not legal here; game cut\n", game, tok);
            break;
        }
        char san[MOVE_TEXT_SIZE];
        move_to_san(san, m);
        if (shares_san(m, san)) long_san(san, m);
        char number[16] = "";
        if (white_to_move) std::snprintf(number, sizeof number, "%d. ", plies / 2 + 1);
        text += number;
        text += san;
        text += ' ';
        record_game_move(m, tok);
        plies++;
    }
    const char* result = "*";
    bool chess_like = variant == NORMAL || variant == CRAZYHOUSE;
    if (chess_like && !has_legal_move())
        result = in_check() ? (white_to_move ? "0-1" : "1-0") : "1/2-1/2";

    std::printf("[Event \"%s\"]\n[Site \"Kolvo book games\"]\n[Round \"%d\"]\n", event, game);
    std::printf("[White \"fairy-stockfish\"]\n[Black \"fairy-stockfish\"]\n");
    std::printf("[Result \"%s\"]\n[Variant \"%s\"]\n\n", result, vname);
    // Movetext wrapped below 80 columns.
    size_t col = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        size_t len = end - start;
        if (col + len + 1 > 79) {
            std::printf("\n");
            col = 0;
        }
        std::printf("%.*s ", static_cast<int>(len), text.c_str() + start);
        col += len + 1;
        start = end + 1;
    }
    std::printf("%s\n\n", result);
}

}  // namespace

int main() {
    set_default_settings();
    init_zobrist();
    static char line[65536];
    int game = 0;
    while (std::fgets(line, sizeof line, stdin)) convert(line, ++game);
    return 0;
}
