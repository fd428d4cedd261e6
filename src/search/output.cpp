#include "search/output.h"

#include <cstdio>
#include <cstring>

#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "search/ucisearch.h"

int post_thinking;

namespace {

constexpr int SAN_SIZE = 32;
// Moves are made on the board while a line is written; keep clear of the
// end of the per-ply arrays.
constexpr int PLY_LIMIT = MAX_PLY - 8;

void print_head(int score) {
    std::printf("%2d %7ld %5ld %8ld  ", iter_depth, static_cast<long>(score),
                static_cast<long>(elapsed_cs(read_clock(), search_start)),
                static_cast<long>(node_count));
}

void append_text(char* text, const char* piece) {
    size_t len = std::strlen(text);
    if (len < PV_TEXT_SIZE - 1) std::snprintf(text + len, PV_TEXT_SIZE - len, "%s", piece);
}

// Probes the table at the current position; on a usable entry writes its
// move into list[*index] and returns 1.
int table_move(Move* list, int* index) {
    if (ply >= PLY_LIMIT) return 0;
    int score = 0, move = -1, threat = 0, null_ok = 1;
    if (probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 0) == TT_MISS) return 0;
    int saved_captures = captures;
    captures = 0;
    gen_moves(list);
    int count = num_moves;
    captures = saved_captures;
    if (move < 0 || move >= count) return 0;
    *index = move;
    return 1;
}

// Appends "<SAN> " for the table move here and continues from the position
// after it while n allows.
void append_table_continuation(int n, char* text, bool first) {
    if (!first && n == 1) return;
    Move list[MAX_MOVES];
    int i;
    if (!table_move(list, &i)) return;
    char san[SAN_SIZE];
    move_to_san(san, list[i]);
    make_move(list, i);
    if (check_legal(list, i, 1)) {
        char piece[SAN_SIZE + 4];
        std::snprintf(piece, sizeof piece, "<%s> ", san);
        append_text(text, piece);
        append_table_continuation(first ? 6 : n - 1, text, false);
    }
    unmake_move(list, i);
}

// Writes the principal variation (and its table continuation) into text,
// making the moves and taking them back.
void pv_into(char* text, bool print) {
    int len = pv_len[1];
    if (len > MAX_PLY) len = MAX_PLY;
    int made = 0;
    for (int j = 1; j < len && ply < PLY_LIMIT; j++) {
        char san[SAN_SIZE];
        move_to_san(san, pv_table[1][j]);
        make_move(&pv_table[1][j], 0);
        made = j;
        if (print) std::printf("%s ", san);
        else {
            append_text(text, san);
            append_text(text, " ");
        }
    }
    append_table_continuation(6, text, true);
    for (int j = made; j >= 1; j--) unmake_move(&pv_table[1][j], 0);
}

bool is_on_board(const Move& m) {
    if (m.from == 0) return m.target > 0 && m.target < BOARD_SIZE && board[m.target] != EMPTY;
    return m.from > 0 && m.from < BOARD_SIZE && board[m.from] == EMPTY;
}

void print_short_line(int score, Move* move, const char* mark) {
    if (uci_mode) {
        print_uci_info(score, mark[0] == '?' ? " upperbound" : " lowerbound", move);
        return;
    }
    print_head(score);
    unmake_move(move, 0);
    char san[SAN_SIZE];
    move_to_san(san, *move);
    make_move(move, 0);
    std::printf("%s %s\n", san, mark);
}

}  // namespace

void append_tt_line(int n, char* text) { append_table_continuation(n, text, false); }

void print_pv_line(int score) {
    if (uci_mode) {
        print_uci_info(score, "", nullptr);
        return;
    }
    print_head(score);
    Move first = pv_table[1][1];
    bool taken_back = pv_len[1] > 1 && is_on_board(first);
    if (taken_back) unmake_move(&pv_table[1][1], 0);
    char text[PV_TEXT_SIZE] = "";
    pv_into(text, true);
    std::printf("%s", text);
    if (taken_back) make_move(&pv_table[1][1], 0);
    std::printf("\n");
}

void extend_pv_from_table(int max_len) {
    if (max_len > PLY_LIMIT) max_len = PLY_LIMIT;
    int len = pv_len[1];
    if (len > max_len) len = max_len;
    int made = 0;
    for (int j = 1; j < len && ply < PLY_LIMIT; j++) {
        make_move(&pv_table[1][j], 0);
        made = j;
    }
    if (made == len - 1) {
        Move list[MAX_MOVES];
        int i;
        while (len < max_len && ply < PLY_LIMIT && table_move(list, &i)) {
            make_move(list, i);
            if (!check_legal(list, i, 1)) {
                unmake_move(list, i);
                break;
            }
            pv_table[1][len] = list[i];
            made = len;
            len += 1;
        }
        pv_len[1] = len;
    }
    for (int j = made; j >= 1; j--) unmake_move(&pv_table[1][j], 0);
}

void print_line_of_many(int k, int score) {
    if (uci_mode) print_uci_line_of_many(k, score);
    else print_pv_line(score);
}

void print_fail_high_hint(int score, Move* move) { print_short_line(score, move, "!"); }
void print_fail_high(int score, Move* move) { print_short_line(score, move, "!!"); }
void print_fail_low(int score, Move* move) { print_short_line(score, move, "??"); }

void pv_to_text() {
    pv_text[0] = '\0';
    pv_into(pv_text, false);
}
