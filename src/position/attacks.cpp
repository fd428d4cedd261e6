#include "position/attacks.h"

#include "position/board.h"

namespace {

// Piece codes as bit sets (bit p for code p).
constexpr uint32_t code_bit(int p) { return 1u << p; }

// The eight lines through a square, diagonals first.
constexpr int LINE_DIRS[8] = {DIAGONAL_DIRS[0], DIAGONAL_DIRS[1], DIAGONAL_DIRS[2], DIAGONAL_DIRS[3],
                              ORTHOGONAL_DIRS[0], ORTHOGONAL_DIRS[1], ORTHOGONAL_DIRS[2], ORTHOGONAL_DIRS[3]};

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
        const bool diag = k < 4;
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
        int p = at[d];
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
    if (variant == SUICIDE) return 0;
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

inline int line_check(int k, int t, int orth, int diag) {
    if (orth) {
        if (file_of[t] == file_of[k]) return reaches(k, t > k ? 12 : -12, t);
        if (rank_of[t] == rank_of[k]) return reaches(k, t > k ? 1 : -1, t);
    }
    if (diag) {
        if (diag_a1h8[t] == diag_a1h8[k]) return reaches(k, t > k ? 13 : -13, t);
        if (diag_a8h1[t] == diag_a8h1[k]) return reaches(k, t > k ? 11 : -11, t);
    }
    return 0;
}

}  // namespace

int gives_check(const Move* moves, int i) {
    if (variant == SUICIDE) return 0;
    const Move& m = moves[i];
    const int t = m.target, f = m.from;
    const int mover = white_to_move ^ 1;
    const int k = white_to_move ? wking_loc : bking_loc;
    if (!on_board(k)) return 0;
    const int p = board[t];
    switch (p) {
        case WPAWN: if (k == t + 11 || k == t + 13) return 1; break;
        case BPAWN: if (k == t - 11 || k == t - 13) return 1; break;
        case WKNIGHT:
        case BKNIGHT:
            for (int d : KNIGHT_OFFSETS)
                if (t == k + d) return 1;
            break;
        case WKING:
        case BKING:
            if (m.castled) return is_attacked(k, mover);
            break;
        case WROOK:
        case BROOK: if (line_check(k, t, 1, 0)) return 1; break;
        case WQUEEN:
        case BQUEEN: if (line_check(k, t, 1, 1)) return 1; break;
        case WBISHOP:
        case BBISHOP: if (line_check(k, t, 0, 1)) return 1; break;
        default: break;
    }
    if (f == 0) return 0;
    const int rook = mover ? WROOK : BROOK;
    const int queen = mover ? WQUEEN : BQUEEN;
    const int bishop = mover ? WBISHOP : BBISHOP;
    int d, orth;
    if (rank_of[f] == rank_of[k]) d = f < k ? -1 : 1, orth = 1;
    else if (file_of[f] == file_of[k]) d = f < k ? -12 : 12, orth = 1;
    else if (diag_a1h8[f] == diag_a1h8[k]) d = f < k ? -13 : 13, orth = 0;
    else if (diag_a8h1[f] == diag_a8h1[k]) d = f < k ? -11 : 11, orth = 0;
    else return 0;
    int q = slide_to(k, d);
    return q == queen || q == (orth ? rook : bishop);
}
