// Attack detection on the current board.
#pragma once

#include <cstdint>

#include "position/board.h"
#include "position/geometry.h"
#include "position/types.h"

// The attack scans, in the header so that the evaluations inline them
// (across files the inlining depended on the recorded profile).
namespace attack_scan {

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

}  // namespace attack_scan

// Colour arguments: only the lowest bit counts (odd = white). Squares off the
// board are never attacked.
inline int is_attacked(int square, int colour) {
    using namespace attack_scan;
    if (!in_scan_range(square)) return 0;
    return colour & 1 ? scan<true, WHITE>(square) : scan<true, BLACK>(square);
}
int count_attackers(int square, int colour);
inline int is_attacked_by_non_king(int square, int colour) {
    using namespace attack_scan;
    if (!in_scan_range(square)) return 0;
    return colour & 1 ? scan<true, WHITE, ~code_bit(WKING)>(square) : scan<true, BLACK, ~code_bit(BKING)>(square);
}
// Is the side to move in check (always 0 in suicide).
int in_check();
// After move i of the list was made: is the side now to move in check.
int gives_check(const Move* moves, int i);
