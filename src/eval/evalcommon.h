// Helpers shared by the evaluations: square tables in the 12x12 layout,
// king distance, the pawn-file summary, ray scans and the piece-list walk.
#pragma once

#include <cstdint>

#include "eval/eval.h"
#include "position/board.h"
#include "position/types.h"

// A 144-entry table in the board's layout, 0 on frame squares.
struct SquareTable {
    int v[BOARD_SIZE];
    constexpr int operator[](int s) const { return v[s]; }
};

// From an 8x8 grid written rank 8 first, files a..h.
constexpr SquareTable from_grid(const int (&g)[64]) {
    SquareTable t{};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) t.v[square_of(f, r)] = g[(8 - r) * 8 + f - 1];
    return t;
}

// The same grid mirrored top to bottom (the entry on rank r is the grid's
// entry on rank 9 - r): black's table from white's.
constexpr SquareTable mirror_grid(const int (&g)[64]) {
    SquareTable t{};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) t.v[square_of(f, r)] = g[(r - 1) * 8 + f - 1];
    return t;
}

// Rank 9 - r, 0 for 0.
constexpr int RANK_FLIP[9] = {0, 8, 7, 6, 5, 4, 3, 2, 1};

inline int iabs(int x) { return x < 0 ? -x : x; }

// King distance table; 1..7 for two different board squares. Frame
// squares count as file 0 and rank 0, as in file_of and rank_of.
struct DistTable {
    unsigned char v[BOARD_SIZE][BOARD_SIZE];
};

constexpr DistTable make_dist_table() {
    DistTable t{};
    int file[BOARD_SIZE] = {}, rank[BOARD_SIZE] = {};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) {
            file[square_of(f, r)] = f;
            rank[square_of(f, r)] = r;
        }
    for (int a = 0; a < BOARD_SIZE; a++)
        for (int b = 0; b < BOARD_SIZE; b++) {
            const int dr = rank[a] > rank[b] ? rank[a] - rank[b] : rank[b] - rank[a];
            const int df = file[a] > file[b] ? file[a] - file[b] : file[b] - file[a];
            t.v[a][b] = static_cast<unsigned char>(dr > df ? dr : df);
        }
    return t;
}

inline constexpr DistTable DIST = make_dist_table();

inline int dist(int a, int b) { return DIST.v[a][b]; }

// Per-file pawn counts and rear ranks, indexed by file + 1 so that files
// -1..10 are addressable (only 1..8 ever hold pawns).
struct PawnFiles {
    static constexpr int N = 12;
    int wp_count_[N], bp_count_[N], wp_rear_[N], bp_rear_[N];
    int* wp_count() { return wp_count_ + 1; }
    int* bp_count() { return bp_count_ + 1; }
    int* wp_rear() { return wp_rear_ + 1; }  // lowest white pawn rank, 7 if none
    int* bp_rear() { return bp_rear_ + 1; }  // highest black pawn rank, 2 if none
};

// Calls fn(square, piece) for every live entry of the piece list, in order.
template <class Fn>
inline void walk_pieces(Fn&& fn) {
    for (uint64_t live = live_piece_mask(); live; live &= live - 1) {
        const int s = pieces[__builtin_ctzll(live)];
        fn(s, board[s]);
    }
}

// The same for the pieces of one colour (WHITE or BLACK).
template <class Fn>
inline void walk_side(int colour, Fn&& fn) {
    for (uint64_t own = side_pieces[colour]; own; own &= own - 1) {
        const int s = pieces[__builtin_ctzll(own)];
        fn(s, board[s]);
    }
}

inline void clear_pawn_files(PawnFiles& pf) {
    for (int i = 0; i < PawnFiles::N; i++) {
        pf.wp_count_[i] = pf.bp_count_[i] = 0;
        pf.wp_rear_[i] = 7;
        pf.bp_rear_[i] = 2;
    }
}

// Counts a pawn p (WPAWN or BPAWN) on square s into the files.
inline void add_pawn(PawnFiles& pf, int s, int p) {
    const int f = file_of[s], r = rank_of[s];
    if (p == WPAWN) {
        pf.wp_count()[f]++;
        if (r < pf.wp_rear()[f]) pf.wp_rear()[f] = r;
    } else {
        pf.bp_count()[f]++;
        if (r > pf.bp_rear()[f]) pf.bp_rear()[f] = r;
    }
}

// Bit of a board square among the 64 (a1 = bit 0; frame squares 0), for
// sets of pawns.
struct SquareBits {
    uint64_t v[BOARD_SIZE];
};
constexpr SquareBits make_square_bits() {
    SquareBits t{};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) t.v[square_of(f, r)] = uint64_t{1} << ((r - 1) * 8 + f - 1);
    return t;
}
inline constexpr SquareBits SQUARE_BIT = make_square_bits();

// Calls fn(square) for every square of a set of SQUARE_BIT bits.
template <class Fn>
inline void each_square(uint64_t set, Fn&& fn) {
    for (; set; set &= set - 1) {
        const int b = __builtin_ctzll(set);
        fn(square_of((b & 7) + 1, (b >> 3) + 1));
    }
}

// The pawn files seen from one side, ranks counted from that side (rank r
// of a black pawn is 9 - r), so that one set of pawn rules serves both.
struct SideView {
    const int* own_count;
    const int* enemy_count;
    const int* own_rear;    // own rearmost pawn, 7 if none
    const int* enemy_rear;  // enemy's most advanced pawn, 2 if none
};

struct PawnViews {
    int wp_rear_rel[PawnFiles::N], bp_rear_rel[PawnFiles::N];
    SideView white, black;
    PawnViews(const PawnViews&) = delete;  // the black view points into itself
    explicit PawnViews(PawnFiles& pf) {
        for (int i = 0; i < PawnFiles::N; i++) {
            wp_rear_rel[i] = 9 - pf.wp_rear_[i];
            bp_rear_rel[i] = 9 - pf.bp_rear_[i];
        }
        white = {pf.wp_count(), pf.bp_count(), pf.wp_rear(), pf.bp_rear()};
        black = {pf.bp_count(), pf.wp_count(), bp_rear_rel + 1, wp_rear_rel + 1};
    }
};

// Pawn classes from the owner's side: f the file, rr the relative rank.
struct PawnClass {
    bool backward, isolated, passed;
};

inline PawnClass classify_pawn(const SideView& v, int f, int rr) {
    PawnClass c;
    c.backward = rr < v.own_rear[f - 1] && rr < v.own_rear[f + 1];
    c.isolated = c.backward && v.own_count[f - 1] == 0 && v.own_count[f + 1] == 0;
    c.passed = v.enemy_count[f] == 0 && v.enemy_rear[f - 1] <= rr && v.enemy_rear[f + 1] <= rr;
    return c;
}

// The pawn terms of an evaluation depend on the pawns alone, and the
// positions of a search share few pawn structures: their sums and the pawn
// files are kept per structure. The key is the exact pair of pawn sets and
// a tag for the evaluation (and phase), so a hit gives the sums a
// computation would.
struct PawnEntry {
    uint64_t white_pawns, black_pawns;
    int tag;    // 0 while the entry is unused
    int score;  // white-relative sum of the pawn terms
    uint64_t white_passed, black_passed;
    PawnFiles files;
};

constexpr int PAWN_CACHE_BITS = 13;
extern PawnEntry pawn_cache[1 << PAWN_CACHE_BITS];
// Tags of the evaluations that are not phase members of normal chess.
constexpr int PAWN_TAG_SUICIDE = 4, PAWN_TAG_LOSERS = 5;

// Empties the pawn-structure cache (its results never go stale).
void reset_pawn_cache();

// Fills files from the pawn sets wp, bp and returns the white-relative sum
// of terms(view, square, file, relative rank, white, passed) over every
// pawn, which gives the pawn's terms from its owner's side and sets passed;
// the passed pawns go into w_passed and b_passed.
template <class Terms>
int sum_pawn_terms(uint64_t wp, uint64_t bp, PawnFiles& files, Terms&& terms, uint64_t& w_passed,
                   uint64_t& b_passed) {
    clear_pawn_files(files);
    each_square(wp, [&](int s) { add_pawn(files, s, WPAWN); });
    each_square(bp, [&](int s) { add_pawn(files, s, BPAWN); });
    const PawnViews views(files);
    int score = 0;
    w_passed = b_passed = 0;
    each_square(wp, [&](int s) {
        int passed = 0;
        score += terms(views.white, s, file_of[s], rank_of[s], true, passed);
        if (passed) w_passed |= SQUARE_BIT.v[s];
    });
    each_square(bp, [&](int s) {
        int passed = 0;
        score -= terms(views.black, s, file_of[s], 9 - rank_of[s], false, passed);
        if (passed) b_passed |= SQUARE_BIT.v[s];
    });
    return score;
}

inline uint32_t pawn_slot(uint64_t wp, uint64_t bp) {
    const uint64_t mix = wp * 0x9e3779b97f4a7c15u ^ bp * 0xc2b2ae3d27d4eb4fu;
    return static_cast<uint32_t>(mix >> (64 - PAWN_CACHE_BITS));
}

// The entry of the pawn sets wp, bp under TAG, filled on a miss by
// sum_pawn_terms.
template <int TAG, class Terms>
PawnEntry& pawn_entry(uint64_t wp, uint64_t bp, Terms&& terms) {
    PawnEntry& e = pawn_cache[pawn_slot(wp, bp)];
    if (e.tag == TAG && e.white_pawns == wp && e.black_pawns == bp) return e;
    e.white_pawns = wp;
    e.black_pawns = bp;
    e.tag = TAG;
    e.score = sum_pawn_terms(wp, bp, e.files, terms, e.white_passed, e.black_passed);
    return e;
}

// The pawn sums alone, for an evaluation that reads no pawn files: the
// 24-byte entries of its own table (one per TAG, same slots) stay in the
// core's cache, where the 232-byte entries of pawn_cache (1.9 MB) do not.
struct PawnSums {
    uint64_t white_pawns, black_pawns;
    int score;                                 // white-relative sum of the pawn terms
    uint8_t used, white_passed, black_passed;  // the passed pawns counted
};

template <int TAG, class Terms>
const PawnSums& pawn_sums(uint64_t wp, uint64_t bp, Terms&& terms) {
    static PawnSums table[1 << PAWN_CACHE_BITS];
    PawnSums& e = table[pawn_slot(wp, bp)];
    if (e.used && e.white_pawns == wp && e.black_pawns == bp) return e;
    PawnFiles files;
    uint64_t w_passed, b_passed;
    e.white_pawns = wp;
    e.black_pawns = bp;
    e.used = 1;
    e.score = sum_pawn_terms(wp, bp, files, terms, w_passed, b_passed);
    e.white_passed = static_cast<uint8_t>(__builtin_popcountll(w_passed));
    e.black_passed = static_cast<uint8_t>(__builtin_popcountll(b_passed));
    return e;
}

// Empty squares from s outward in direction d, up to the first non-empty one.
// reach(t) is called for every square the ray reaches, the non-empty one
// (which may be frame) included: the squares a slider on s attacks.
// Walked by pointer: one add per step instead of an index add and scale.
template <class Reach>
inline int ray_empties(int s, int d, Reach&& reach) {
    int n = 0;
    const auto* t = board + s + d;
    for (; *t == EMPTY; t += d) {
        reach(static_cast<int>(t - board));
        n++;
    }
    reach(static_cast<int>(t - board));
    return n;
}

inline int ray_empties(int s, int d) {
    return ray_empties(s, d, [](int) {});
}

template <class Reach>
__attribute__((always_inline)) inline int diagonal_empties(int s, Reach&& reach) {
    return ray_empties(s, 11, reach) + ray_empties(s, 13, reach) + ray_empties(s, -11, reach) +
           ray_empties(s, -13, reach);
}

template <class Reach>
__attribute__((always_inline)) inline int orthogonal_empties(int s, Reach&& reach) {
    return ray_empties(s, 1, reach) + ray_empties(s, -1, reach) + ray_empties(s, 12, reach) +
           ray_empties(s, -12, reach);
}

inline int diagonal_empties(int s) {
    return diagonal_empties(s, [](int) {});
}

inline int orthogonal_empties(int s) {
    return orthogonal_empties(s, [](int) {});
}

// Empty squares among s + offsets; reach(t) is called for all eight.
template <class Reach>
inline int offset_empties(int s, const int (&offsets)[8], Reach&& reach) {
    int n = 0;
    for (int d : offsets) {
        reach(s + d);
        n += board[s + d] == EMPTY;
    }
    return n;
}

inline int offset_empties(int s, const int (&offsets)[8]) {
    return offset_empties(s, offsets, [](int) {});
}

// Shared skeleton of every evaluation: cache probe, the white-relative
// score from ScoreFn on a miss, cache store, sign by side to move.
template <int (*ScoreFn)()>
inline int cached_eval() {
    int score = 0, hit = 0;
    probe_ecache(&score, &hit);
    if (!hit) {
        score = ScoreFn();
        store_ecache(score);
    }
    return white_to_move ? score : -score;
}
