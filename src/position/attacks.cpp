#include "position/attacks.h"

#include "position/board.h"
#include "position/geometry.h"
#include "position/variants.h"

namespace {

using namespace attack_scan;

inline int slide_to(int s, int d) {
    s += d;
    while (board[s] == EMPTY) s += d;
    return board[s];
}

inline int on_board(int s) { return s >= A1 && s <= H8 && board[s] != FRAME; }

}  // namespace

int count_attackers(int square, int colour) {
    if (!on_board(square)) return 0;
    return colour & 1 ? scan<false, WHITE>(square) : scan<false, BLACK>(square);
}

int in_check() {
    if (!rules().royal_king) return 0;
    // A king square left over from a set-up without that king still lies on the board.
    if (white_to_move) return on_board(wking_loc) ? is_attacked(wking_loc, BLACK) : 0;
    return on_board(bking_loc) ? is_attacked(bking_loc, WHITE) : 0;
}

namespace {

// Does the first piece met walking from k in direction d stand on t.
inline int reaches(int k, int d, int t) {
    int s = k + d;
    while (board[s] == EMPTY) s += d;
    return s == t;
}

constexpr uint32_t DIAGONAL_LINES = 0x0f, STRAIGHT_LINES = 0xf0;  // sets of LINE_DIRS indexes

// Per piece code, the lines it moves along.
constexpr uint32_t SLIDER_LINES[EMPTY + 1] = {
    0, 0, 0, 0, 0, 0, 0, STRAIGHT_LINES, STRAIGHT_LINES, 0xff, 0xff, DIAGONAL_LINES, DIAGONAL_LINES, 0,
};

// A contact check by a pawn or knight: bit p of CONTACT[k - t + OFFSET] is
// set when code p on board square t attacks board square k (between board
// squares, each of these differences means one file and rank step).
struct ContactTable {
    static constexpr int OFFSET = H8 - A1;
    uint32_t v[2 * OFFSET + 1];
};

constexpr ContactTable make_contact_table() {
    ContactTable t{};
    for (int d : KNIGHT_OFFSETS) t.v[d + ContactTable::OFFSET] |= code_bit(WKNIGHT) | code_bit(BKNIGHT);
    for (int d : DIAGONAL_DIRS) t.v[d + ContactTable::OFFSET] |= code_bit(d > 0 ? WPAWN : BPAWN);
    return t;
}

constexpr ContactTable CONTACT = make_contact_table();

}  // namespace

int gives_check(const Move* moves, int i) {
    if (!rules().royal_king) return 0;
    const Move& m = moves[i];
    const int t = m.target, f = m.from;
    const int mover = white_to_move ^ 1;
    const int k = white_to_move ? wking_loc : bking_loc;
    if (!on_board(k)) return 0;
    const int p = board[t];
    if (CONTACT.v[k - t + ContactTable::OFFSET] >> p & 1) return 1;
    if (p == WKING || p == BKING) {
        if (m.castled) return is_attacked(k, mover);
    } else if (const int line = LINE_TO.v[k][t]) {
        if (SLIDER_LINES[p] >> (line - 1) & 1 && reaches(k, LINE_DIRS[line - 1], t)) return 1;
    }
    if (f == 0) return 0;
    // Discovered check: the first piece from the king through a vacated
    // square is a slider of the mover along that line.
    auto discovers = [&](int s) {
        const int line = LINE_TO.v[k][s];
        if (!line) return false;
        const int q = slide_to(k, LINE_DIRS[line - 1]);
        const uint32_t own = mover ? code_bit(WQUEEN) | code_bit(WROOK) | code_bit(WBISHOP)
                                   : code_bit(BQUEEN) | code_bit(BROOK) | code_bit(BBISHOP);
        return (own >> q & 1) && (SLIDER_LINES[q] >> (line - 1) & 1);
    };
    if (discovers(f)) return 1;
    // En passant also empties the captured pawn's square.
    return m.ep && discovers(mover ? t - 12 : t + 12);
}
