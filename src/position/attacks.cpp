#include "position/attacks.h"

#include "position/board.h"

namespace {


// Pieces of one colour as seen by the attack scans.
struct Attackers {
    int pawn, knight, king, rook, queen, bishop;
    int pawn_dir1, pawn_dir2;  // directions from the square towards an attacking pawn
};
constexpr Attackers ATTACKERS[2] = {
    {BPAWN, BKNIGHT, BKING, BROOK, BQUEEN, BBISHOP, 11, 13},
    {WPAWN, WKNIGHT, WKING, WROOK, WQUEEN, WBISHOP, -11, -13},
};

inline int slide_to(int s, int d) {
    s += d;
    while (board[s] == EMPTY) s += d;
    return board[s];
}

inline int on_board(int s) { return s >= A1 && s <= H8 && board[s] != FRAME; }

// Scans from squares outside a1..h8 would leave the array; frame squares in
// between are harmless.
inline int in_scan_range(int s) { return static_cast<unsigned>(s - A1) <= static_cast<unsigned>(H8 - A1); }

}  // namespace

int is_attacked(int square, int colour) {
    if (!in_scan_range(square)) return 0;
    const Attackers& a = ATTACKERS[colour & 1];
    const int s = square;
    // Adjacent pieces first, then knights, then slides.
    if (board[s + a.pawn_dir1] == a.pawn || board[s + a.pawn_dir2] == a.pawn) return 1;
    for (int k = 0; k < 8; k++)
        if (board[s + KNIGHT_OFFSETS[k]] == a.knight) return 1;
    for (int k = 0; k < 4; k++) {
        int p = board[s + DIAGONAL_DIRS[k]];
        if (p == a.king) return 1;
        if (p == EMPTY) p = slide_to(s + DIAGONAL_DIRS[k], DIAGONAL_DIRS[k]);
        if (p == a.bishop || p == a.queen) return 1;
    }
    for (int k = 0; k < 4; k++) {
        int p = board[s + ORTHOGONAL_DIRS[k]];
        if (p == a.king) return 1;
        if (p == EMPTY) p = slide_to(s + ORTHOGONAL_DIRS[k], ORTHOGONAL_DIRS[k]);
        if (p == a.rook || p == a.queen) return 1;
    }
    return 0;
}

int count_attackers(int square, int colour) {
    if (!on_board(square)) return 0;
    const Attackers& a = ATTACKERS[colour & 1];
    const int s = square;
    int n = 0;
    for (int d : ORTHOGONAL_DIRS) {
        int p = board[s + d];
        if (p == a.king) {
            n++;
            continue;
        }
        if (p == EMPTY) p = slide_to(s + d, d);
        if (p == a.rook || p == a.queen) n++;
    }
    for (int d : DIAGONAL_DIRS) {
        int p = board[s + d];
        if (p == a.king || (p == a.pawn && (d == a.pawn_dir1 || d == a.pawn_dir2))) {
            n++;
            continue;
        }
        if (p == EMPTY) p = slide_to(s + d, d);
        if (p == a.bishop || p == a.queen) n++;
    }
    for (int d : KNIGHT_OFFSETS)
        if (board[s + d] == a.knight) n++;
    return n;
}

int is_attacked_by_non_king(int square, int colour) {
    if (!in_scan_range(square)) return 0;
    const Attackers& a = ATTACKERS[colour & 1];
    const int s = square;
    for (int d : DIAGONAL_DIRS) {
        int p = board[s + d];
        if (p == a.pawn && (d == a.pawn_dir1 || d == a.pawn_dir2)) return 1;
        if (p == EMPTY) p = slide_to(s + d, d);
        if (p == a.bishop || p == a.queen) return 1;
    }
    for (int d : KNIGHT_OFFSETS)
        if (board[s + d] == a.knight) return 1;
    for (int d : ORTHOGONAL_DIRS) {
        int p = board[s + d];
        if (p == EMPTY) p = slide_to(s + d, d);
        if (p == a.rook || p == a.queen) return 1;
    }
    return 0;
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
