#include "search/output.h"

#include <cstdio>
#include <cstring>

#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "search/modern.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/tt.h"

int post_thinking;

namespace {

// Moves are made on the board while a line is written; keep clear of the
// end of the per-ply arrays.
constexpr int PLY_LIMIT = MAX_PLY - 8;

// Appends at the end of text, cutting off whatever would exceed PV_TEXT_SIZE; a full buffer is
// left unchanged.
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
    const int i = table_move_index(list, count, move);
    if (i < 0) return 0;
    *index = i;
    return 1;
}

// Appends "<SAN> " for the table move here and continues from the position
// after it while n allows.
void append_table_continuation(int n, char* text, bool first) {
    // The first call ignores n and passes on 6, so pv_into adds at most 6 table moves: one, then
    // five as n runs from 6 down to 2.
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
    // Outside the legality test, so an illegal table move is taken back too.
    unmake_move(list, i);
}

// Writes the principal variation (and its table continuation) into text,
// making the moves and taking them back. With moves, the variation's own
// moves go there instead (moves_size characters), unshortened.
void pv_into(char* text, char* moves, size_t moves_size) {
    int len = pv_len[1];
    if (len > MAX_PLY) len = MAX_PLY;
    int made = 0;
    size_t used = 0;
    for (int j = 1; j < len && ply < PLY_LIMIT; j++) {
        char san[SAN_SIZE];
        move_to_san(san, pv_table[1][j]);
        make_move(&pv_table[1][j], 0);
        made = j;
        if (moves) {
            const int n = std::snprintf(moves + used, moves_size - used, "%s ", san);
            if (n > 0 && used + static_cast<size_t>(n) < moves_size) used += static_cast<size_t>(n);
        } else {
            append_text(text, san);
            append_text(text, " ");
        }
    }
    append_table_continuation(6, text, true);
    for (int j = made; j >= 1; j--) unmake_move(&pv_table[1][j], 0);
}

// Guesses whether m has already been played: its from square is empty or, when from is 0, its
// target is occupied.
bool is_on_board(const Move& m) {
    if (m.from == 0) return m.target > 0 && m.target < BOARD_SIZE && board[m.target] != EMPTY;
    return m.from > 0 && m.from < BOARD_SIZE && board[m.from] == EMPTY;
}

}  // namespace

void append_tt_line(int n, char* text) { append_table_continuation(n, text, false); }

void variation_text(char* text) {
    Move first = pv_table[1][1];
    bool taken_back = pv_len[1] > 1 && is_on_board(first);
    if (taken_back) unmake_move(&pv_table[1][1], 0);
    char tail[PV_TEXT_SIZE] = "";
    text[0] = '\0';
    constexpr size_t MOVES_SIZE = VARIATION_TEXT_SIZE - PV_TEXT_SIZE;
    pv_into(tail, text, MOVES_SIZE);
    const size_t len = std::strlen(text);
    std::snprintf(text + len, VARIATION_TEXT_SIZE - len, "%s", tail);
    if (taken_back) make_move(&pv_table[1][1], 0);
}

void made_move_san(char* san, Move* move) {
    unmake_move(move, 0);
    move_to_san(san, *move);
    make_move(move, 0);
}

namespace {

// How much of pv_table row 1 is a sequence of legal moves: at the depth
// limit the search returns before it would see that a capture left the
// mover's king attacked, so a variation can end in such a capture.
int legal_pv_length() {
    if (pv_len[1] < 2) return pv_len[1];
    // Inside the root loop the first move is still made (as for variation_text).
    const bool taken_back = is_on_board(pv_table[1][1]);
    if (taken_back) unmake_move(&pv_table[1][1], 0);
    int j = 1;
    for (; j < pv_len[1] && ply < PLY_LIMIT; j++) {
        make_move(&pv_table[1][j], 0);
        if (!check_legal(&pv_table[1][j], 0, 1)) {
            unmake_move(&pv_table[1][j], 0);
            break;
        }
    }
    for (int k = j - 1; k >= 1; k--) unmake_move(&pv_table[1][k], 0);
    if (taken_back) make_move(&pv_table[1][1], 0);
    return j;
}

// Shows the variation cut to its legal moves; the row itself stays whole
// (the next iteration's ordering follows it).
template <class Show>
void show_legal_pv(Show&& show) {
    const int whole = pv_len[1];
    pv_len[1] = legal_pv_length();
    show();
    pv_len[1] = whole;
}

}  // namespace

void print_pv_line(int score) {
    show_legal_pv([&] { reporter->best_line(score); });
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
    show_legal_pv([&] { reporter->line_of_many(k, score); });
}

void print_fail_high_hint(int score, Move* move) { reporter->bound_line(score, move, LINE_BETTER_HINT); }
void print_fail_high(int score, Move* move) { reporter->bound_line(score, move, LINE_FAIL_HIGH); }
void print_fail_low(int score, Move* move) { reporter->bound_line(score, move, LINE_FAIL_LOW); }

void pv_to_text() {
    pv_text[0] = '\0';
    pv_into(pv_text, nullptr, 0);
}
