#include "position/attacks.h"

#include "position/board.h"
#include "position/geometry.h"
#include "position/variants.h"

namespace {

// Piece codes as bit sets (bit p for code p).
constexpr uint32_t code_bit(int p) { return 1u << p; }

// Pieces of one colour as the attack scans see them. Per line, the codes
// that attack from the next square (near) and those that attack from farther
// out past empty squares (far): one set test per line replaces a compare per
// kind.
struct Attackers {
    int knight;
    uint32_t near[8], far[8];
};

constexpr Attackers make_attackers(int colour) {
    const int own = colour == WHITE ? 0 : 1;  // added to a white code
    const uint32_t king = code_bit(WKING + own), queen = code_bit(WQUEEN + own);
    const uint32_t diagonal = code_bit(WBISHOP + own) | queen, straight = code_bit(WROOK + own) | queen;
    // Directions from the square towards a pawn that attacks it.
    const int pawn_dir1 = colour == WHITE ? -11 : 11, pawn_dir2 = colour == WHITE ? -13 : 13;
    Attackers a{WKNIGHT + own, {}, {}};
    for (int k = 0; k < 8; k++) {
        const int d = LINE_DIRS[k];
        const bool diag = k < FIRST_STRAIGHT_LINE;
        const uint32_t pawn = d == pawn_dir1 || d == pawn_dir2 ? code_bit(WPAWN + own) : 0;
        a.far[k] = diag ? diagonal : straight;
        a.near[k] = king | pawn | a.far[k];
    }
    return a;
}

constexpr Attackers ATTACKERS[2] = {make_attackers(BLACK), make_attackers(WHITE)};

inline int slide_to(int s, int d) {
    s += d;
    while (board[s] == EMPTY) s += d;
    return board[s];
}

inline int on_board(int s) { return s >= A1 && s <= H8 && board[s] != FRAME; }

// Scans from squares outside a1..h8 would leave the array; frame squares in
// between are harmless.
inline int in_scan_range(int s) { return static_cast<unsigned>(s - A1) <= static_cast<unsigned>(H8 - A1); }

// Counts the attackers of colour C on s (only the first piece on each line),
// or with FIRST stops at the first one; NEAR_MASK drops codes from the near
// sets. The colour as a template argument makes every set a constant, and
// offsets off a pointer to s keep every neighbour load a single instruction.
template <bool FIRST, int C, uint32_t NEAR_MASK = ~0u>
inline int scan(int s) {
    constexpr const Attackers& a = ATTACKERS[C];
    const int* const at = board + s;
    int n = 0;
#pragma GCC unroll 8
    for (int d : KNIGHT_OFFSETS) {
        n += at[d] == a.knight;
        if (FIRST && n) return 1;
    }
#pragma GCC unroll 8
    for (int k = 0; k < 8; k++) {
        const int d = LINE_DIRS[k];
        const int p = at[d];
        if ((a.near[k] & NEAR_MASK) >> p & 1) {
            n++;
        } else if (p == EMPTY) {
            const int* t = at + 2 * d;
            while (*t == EMPTY) t += d;
            n += a.far[k] >> *t & 1;
        }
        if (FIRST && n) return 1;
    }
    return n;
}

}  // namespace

int is_attacked(int square, int colour) {
    if (!in_scan_range(square)) return 0;
    return colour & 1 ? scan<true, WHITE>(square) : scan<true, BLACK>(square);
}

int count_attackers(int square, int colour) {
    if (!on_board(square)) return 0;
    return colour & 1 ? scan<false, WHITE>(square) : scan<false, BLACK>(square);
}

int is_attacked_by_non_king(int square, int colour) {
    if (!in_scan_range(square)) return 0;
    return colour & 1 ? scan<true, WHITE, ~code_bit(WKING)>(square) : scan<true, BLACK, ~code_bit(BKING)>(square);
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
    const uint32_t own = mover ? code_bit(WQUEEN) | code_bit(WROOK) | code_bit(WBISHOP)
                               : code_bit(BQUEEN) | code_bit(BROOK) | code_bit(BBISHOP);
    auto discovers = [&](int s) {
        const int line = LINE_TO.v[k][s];
        if (!line) return false;
        const int q = slide_to(k, LINE_DIRS[line - 1]);
        return (own >> q & 1) && (SLIDER_LINES[q] >> (line - 1) & 1);
    };
    if (discovers(f)) return 1;
    // En passant also empties the captured pawn's square.
    return m.ep && discovers(mover ? t - 12 : t + 12);
}
