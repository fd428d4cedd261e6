#include "search/ordering.h"

#include <cstdint>

#include "position/board.h"
#include "search/search.h"

namespace {

// Score of the principal-variation and the table move: above every other.
constexpr int PV_SCORE = 1000000;
// Captures whose exchange loses at most GOOD_CAPTURE_FLOOR are scored
// GOOD_CAPTURE above their exchange value, ahead of killers and history.
constexpr int GOOD_CAPTURE = 50000;
constexpr int GOOD_CAPTURE_FLOOR = -50;
// Root moves after the first iteration are ordered by the nodes they took
// in the last one, counted in hundreds, in thousands once the search has
// passed MANY_ROOT_UNITS hundreds of nodes.
constexpr long ROOT_NODE_UNIT = 100, ROOT_NODE_UNIT_MANY = 1000, MANY_ROOT_UNITS = 1000000;
// Attackers of one colour that an exchange counts, at the most.
constexpr int EXCHANGE_SLOTS = 16;

inline int value_of(int piece) {
    int v = piece_value[piece];
    return v < 0 ? -v : v;
}

// Base score: captures by exchange value, everything else 0.
inline int base_score(const Move& m, int* exchange, int i) {
    if (m.captured == EMPTY) {
        exchange[i] = 0;
        return 0;
    }
    int x = see(white_to_move, m.target, m.from);
    exchange[i] = x;
    return x >= GOOD_CAPTURE_FLOOR ? x + GOOD_CAPTURE : x;
}

}  // namespace

namespace {

// Which lines a piece code attacks along: from the first square of a line
// (NEAR) or from further out (FAR). A pawn attacks from the first diagonal
// square on its own side only: a white pawn stands below the square.
enum : uint8_t { ORTH_NEAR = 1, ORTH_FAR = 2, DIAG_BELOW = 4, DIAG_ABOVE = 8, DIAG_FAR = 16, KNIGHT_JUMP = 32 };
constexpr uint8_t LINE_ATTACKS[16] = {
    0,                                            // frame
    DIAG_BELOW, DIAG_ABOVE,                       // pawns
    KNIGHT_JUMP, KNIGHT_JUMP,                     // knights
    ORTH_NEAR | DIAG_BELOW | DIAG_ABOVE,          // kings
    ORTH_NEAR | DIAG_BELOW | DIAG_ABOVE,
    ORTH_NEAR | ORTH_FAR, ORTH_NEAR | ORTH_FAR,   // rooks
    ORTH_NEAR | ORTH_FAR | DIAG_BELOW | DIAG_ABOVE | DIAG_FAR,  // queens
    ORTH_NEAR | ORTH_FAR | DIAG_BELOW | DIAG_ABOVE | DIAG_FAR,
    DIAG_BELOW | DIAG_ABOVE | DIAG_FAR,           // bishops
    DIAG_BELOW | DIAG_ABOVE | DIAG_FAR,
    0, 0, 0,                                      // empty, unused
};

// Calls fn(piece, square) for every attacker of square, of both colours, in
// a fixed order: the orthogonal lines, the diagonals, the knight jumps.
template <class Fn>
inline void for_each_attacker(int square, Fn&& fn) {
    // One table test per line instead of a chain of piece compares; the
    // loops are unrolled so that offsets and masks become constants, and
    // squares are addressed from a pointer so that they fold into the loads.
    // Codes are unsigned so that they index the table without a widening.
    const int* const at = board + square;
    auto line = [&](int d, uint8_t near, uint8_t far) {
        const int* q = at + d;
        unsigned p = *q;
        if (p != EMPTY) {
            if (LINE_ATTACKS[p] & near) fn(p, square + d);
            return;
        }
        do {
            q += d;
            p = *q;
        } while (p == EMPTY);
        if (LINE_ATTACKS[p] & far) fn(p, static_cast<int>(q - board));
    };
#pragma GCC unroll 8
    for (int d : ORTHOGONAL_DIRS) line(d, ORTH_NEAR, ORTH_FAR);
#pragma GCC unroll 8
    for (int d : DIAGONAL_DIRS) line(d, d > 0 ? DIAG_ABOVE : DIAG_BELOW, DIAG_FAR);
#pragma GCC unroll 8
    for (int d : KNIGHT_OFFSETS) {
        const unsigned p = at[d];
        if (LINE_ATTACKS[p] & KNIGHT_JUMP) fn(p, square + d);
    }
}

}  // namespace

int see(int colour, int target, int from) {
    const int us = colour & 1, them = us ^ 1;
    // The exchange reads only the attackers' values, least valuable first:
    // each side's values are kept sorted as they are gathered, the same
    // sequence as picking the least valuable attacker left at every step. Rows are indexed by colour (a piece code's parity) and
    // start with a sentinel below every value, so that an insertion needs no
    // bound test (a row is a power of two long, for a cheaper address); the
    // mover, which captures first, is kept apart and takes one of our slots.
    constexpr int BELOW_ALL = -2147483647 - 1;
    int values[2][2 * EXCHANGE_SLOTS];
    values[0][0] = values[1][0] = BELOW_ALL;
    int count[2] = {0, 0};
    int slots[2];
    slots[us] = EXCHANGE_SLOTS - 1;
    slots[them] = EXCHANGE_SLOTS;
    const int mover = board[from];
    board[from] = EMPTY;
    for_each_attacker(target, [&](int p, int) {
        const int c = p & 1;
        int j = count[c];
        if (j >= slots[c]) return;
        count[c] = j + 1;
        const int v = value_of(p);
        int* row = values[c];
        for (; row[j] > v; j--) row[j + 1] = row[j];
        row[j + 1] = v;
    });
    board[from] = mover;

    int gain = value_of(board[target]);
    const int* ours = values[us] + 1;
    const int* theirs = values[them] + 1;
    const int n_ours = count[us], n_theirs = count[them];
    if (n_theirs == 0) return gain;
    // Captures alternate, theirs first, while the side to capture has an
    // attacker left; on_target is the value of the piece last captured with.
    int on_target = value_of(mover);
    int i = 0, j = 0;
    int hi = -1000000, lo = gain;
    for (;;) {
        if (j >= n_theirs) break;
        gain -= on_target;
        on_target = theirs[j++];
        if (gain > hi) hi = gain;
        if (i >= n_ours && gain < lo) lo = gain;
        if (i >= n_ours) break;
        gain += on_target;
        on_target = ours[i++];
        if (j >= n_theirs && gain > hi) hi = gain;
        if (gain < lo) lo = gain;
    }
    return hi > lo ? lo : hi;
}

void resolve_exchange(const Move* list, int* scores, int* exchange, int i) {
    const Move& m = list[i];
    const int x = see(white_to_move, m.target, m.from);
    exchange[i] = x;
    scores[i] += (x >= GOOD_CAPTURE_FLOOR ? x + GOOD_CAPTURE : x) - (value_of(board[m.target]) + GOOD_CAPTURE);
}

void order_moves_deferred(const Move* list, int* scores, int* exchange, int count, int hash_move) {
    if (following_pv) {
        order_moves(list, scores, exchange, count, hash_move);
        return;
    }
    const QuietBonus bonus;
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        int x = 0, score = 0;
        if (i == hash_move) {
            if (m.captured != EMPTY) x = see(white_to_move, m.target, m.from);
            score = PV_SCORE;
        } else if (m.captured != EMPTY) {
            x = SEE_PENDING;
            score = value_of(board[m.target]) + GOOD_CAPTURE;
        }
        exchange[i] = x;
        scores[i] = score + bonus(m);
    }
}

namespace {

// Both forms of order_captures_deferred: the table move an index into the
// list, or (STAGED) a copy of the table move already tried.
template <bool STAGED>
int order_captures_in(const Move* list, int* scores, int* exchange, int start, int end, int hash_move,
                      const Move* table, int* captures, int n) {
    const QuietBonus bonus;
    for (int i = start; i < end; i++) {
        const Move& m = list[i];
        int x = 0, score = QUIET_WAITING;
        if (!STAGED && i == hash_move) {
            if (m.captured != EMPTY) x = see(white_to_move, m.target, m.from);
            score = PV_SCORE + bonus(m);
        } else if (STAGED && table && same_move(m, *table)) {
            score = USED_SCORE;
        } else if (m.captured != EMPTY) {
            x = SEE_PENDING;
            score = value_of(board[m.target]) + GOOD_CAPTURE + bonus(m);
            captures[n++] = i;
        }
        exchange[i] = x;
        scores[i] = score;
    }
    return n;
}

}  // namespace

int order_captures_deferred(const Move* list, int* scores, int* exchange, int count, int hash_move, int* captures) {
    return order_captures_in<false>(list, scores, exchange, 0, count, hash_move, nullptr, captures, 0);
}

int order_captures_deferred(const Move* list, int* scores, int* exchange, int start, int end, const Move* table,
                            int* captures, int n) {
    return order_captures_in<true>(list, scores, exchange, start, end, -1, table, captures, n);
}

void order_moves(const Move* list, int* scores, int* exchange, int count, int hash_move) {
    if (following_pv) {
        following_pv = 0;
        const Move& pv = pv_table[1][ply];
        const bool root_by_nodes = ply == 1 && iter_depth >= 2;
        const bool many_nodes = node_count / ROOT_NODE_UNIT > MANY_ROOT_UNITS;
        const QuietBonus bonus;
        for (int i = 0; i < count; i++) {
            const Move& m = list[i];
            scores[i] = base_score(m, exchange, i);
            if (same_move(m, pv)) {
                scores[i] = PV_SCORE;
                following_pv = 1;
            } else if (i == hash_move) {
                scores[i] = PV_SCORE;
            } else if (root_by_nodes) {
                long n = root_move_nodes[i] / (many_nodes ? ROOT_NODE_UNIT_MANY : ROOT_NODE_UNIT);
                scores[i] = static_cast<int>(n);
            } else {
                scores[i] += bonus(m);
            }
        }
        return;
    }
    const QuietBonus bonus;
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        if (i == hash_move) {
            if (m.captured != EMPTY) exchange[i] = see(white_to_move, m.target, m.from);
            else exchange[i] = 0;
            scores[i] = PV_SCORE;
        } else {
            scores[i] = base_score(m, exchange, i);
        }
        scores[i] += bonus(m);
    }
}
