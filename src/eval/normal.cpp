#include "eval/normal.h"

#include <cstdint>
#include <initializer_list>

namespace {

// Weights that differ between the phase members (penalties as positive
// numbers; a 0 marks a term the member lacks).
struct Weights {
    int backward, isolated;            // further, for an isolated one
    int open_backward, open_isolated;  // no enemy pawn on the file
    int doubled;                       // per pawn of the file
    int passed_base, passed_mult;
    int passed_not_isolated;
    int no_left_pawn;  // no own pawn on the file towards the a-file
    int rook7, rook7_pair;
    int rook_file_pair;
    int castled_long, castled_short;
    int uncastled, uncastled_open;
    int king_centre;
    int shelter_own, shelter_own_missing;
    int shelter_side, shelter_side_missing;
    int blocked_centre;
    int storm_mult, storm_own, storm_side;
};

constexpr Weights make_weights(int ph) {
    // The three values of a term: opening, middlegame, endgame.
    auto by = [ph](int opening, int middlegame, int endgame) {
        return ph == OPENING ? opening : ph == MIDDLEGAME ? middlegame : endgame;
    };
    Weights w{};
    w.backward = by(3, 5, 8);  // backward pawn (the opening spares rank 2)
    w.isolated = by(2, 3, 5);  // isolated, further
    w.open_backward = by(3, 4, 3);
    w.open_isolated = by(5, 8, 5);
    w.doubled = by(2, 2, 3);
    w.passed_base = by(5, 20, 30);
    w.passed_mult = by(2, 2, 3);
    w.passed_not_isolated = by(10, 10, 12);
    w.no_left_pawn = by(0, 5, 7);
    w.rook7 = by(8, 8, 12);
    w.rook7_pair = by(0, 10, 10);
    w.rook_file_pair = by(0, 12, 10);
    // The king terms: none in the endgame.
    w.castled_long = by(12, 15, 0);
    w.castled_short = by(20, 25, 0);
    w.uncastled = by(15, 10, 0);
    w.uncastled_open = by(10, 15, 0);
    w.king_centre = by(7, 10, 0);
    w.shelter_own = by(7, 9, 0);
    w.shelter_own_missing = by(14, 22, 0);
    w.shelter_side = by(4, 8, 0);
    w.shelter_side_missing = by(8, 16, 0);
    w.blocked_centre = by(7, 5, 0);
    w.storm_mult = by(1, 3, 0);
    w.storm_own = by(6, 8, 0);
    w.storm_side = by(4, 6, 0);
    return w;
}

constexpr Weights WEIGHTS[3] = {make_weights(OPENING), make_weights(MIDDLEGAME), make_weights(ENDGAME)};

// Terms every member shares.
constexpr int PAWN_BASE = 100, KNIGHT_BASE = 310, BISHOP_BASE = 325, ROOK_BASE = 500, QUEEN_BASE = 900;
constexpr int ENDGAME_BISHOP_BASE = 310, ENDGAME_BISHOP_MOBILITY = 2;
// An endgame passed pawn on file a or h: base plus a multiple of its table value.
constexpr int EDGE_PASSED_BASE = 42, EDGE_PASSED_MULT = 5;
// A connected passed pawn: per rank, and more on rank 7 beside an advanced pawn.
constexpr int CONNECTED_PER_RANK = 7, CONNECTED_ON_7TH = 50;
// A rook on a file without own pawns, further without any pawn; in the
// opening every rook after the first on the first rook's open file.
constexpr int ROOK_OPEN_FILE = 5, ROOK_EMPTY_FILE = 3, OPENING_ROOK_DOUBLED = 10;
// An opening queen off d1 while a minor piece is still at home.
constexpr int OPENING_QUEEN_OUT = 10;

struct PieceCounts {
    int wn = 0, wb = 0, wr = 0, wq = 0;
    int bn = 0, bb = 0, br = 0, bq = 0;
    int pawns = 0;
};

// Terms of one pawn from its owner's point of view; f its file, rr its
// relative rank, pst its square-table value.
template <int PH>
inline int pawn_terms(const SideView& v, int f, int rr, int pst, int& passed) {
    constexpr const Weights& w = WEIGHTS[PH];
    int sc = PAWN_BASE + pst;
    const PawnClass pc = classify_pawn(v, f, rr);
    const bool backward = pc.backward, isolated = pc.isolated;
    if (backward && (PH != OPENING || rr != 2)) sc -= w.backward;
    if (isolated) sc -= w.isolated;
    if (v.enemy_count[f] == 0) {
        if (backward) sc -= w.open_backward;
        if (isolated) sc -= w.open_isolated;
    }
    const int n = v.own_count[f];
    if (n > 1) sc -= w.doubled * (n - 1);
    passed = pc.passed;
    if (passed) {
        if (PH == ENDGAME && (f == 1 || f == 8))
            sc += EDGE_PASSED_BASE + EDGE_PASSED_MULT * pst;
        else
            sc += w.passed_base + w.passed_mult * pst;
        if (!isolated) {
            sc += w.passed_not_isolated;
            if (PH != OPENING) {
                // Connected: a neighbouring file with an own pawn that no
                // enemy pawn beside it can stop.
                for (int k = 0; k < 2; k++) {
                    const int g = k == 0 ? f + 1 : f - 1;
                    const int h = k == 0 ? f + 2 : f - 2;
                    if (v.own_count[g] > 0 && v.enemy_count[g] == 0 && v.own_rear[g] >= v.enemy_rear[h]) {
                        sc += CONNECTED_PER_RANK * rr;
                        if (rr == 7 && v.own_rear[g] >= 6) sc += CONNECTED_ON_7TH;
                    }
                }
            }
        }
    }
    if (PH != OPENING && v.own_count[f - 1] == 0) sc -= w.no_left_pawn;
    return sc;
}

// Rook state per colour: how many met so far, and the first one's file
// and relative rank.
struct RookState {
    int count = 0, first_file = 0, first_rank = 0;
};

// own and enemy: the pawn counts per file.
template <int PH>
inline int rook_terms(const int* own, const int* enemy, RookState& st, int f, int rr, int enemy_king_dist) {
    constexpr const Weights& w = WEIGHTS[PH];
    const int n = ++st.count;
    int sc = ROOK_BASE;
    if (PH == MIDDLEGAME) sc += ROOK_TROPISM[enemy_king_dist];
    if (rr == 7) {
        sc += w.rook7;
        if (n == 2 && st.first_rank == 7) sc += w.rook7_pair;
    }
    if (own[f] == 0) {
        sc += ROOK_OPEN_FILE;
        if (n == 2 && f == st.first_file) sc += w.rook_file_pair;
        if (PH == OPENING && n >= 2 && f == st.first_file) sc += OPENING_ROOK_DOUBLED;
        if (enemy[f] == 0) sc += ROOK_EMPTY_FILE;
    }
    if (n == 1) {
        st.first_file = f;
        st.first_rank = rr;
    }
    return sc;
}

inline int imbalance(const PieceCounts& c) {
    const int wm = c.wn + c.wb, bm = c.bn + c.bb;
    const int wh = c.wr + c.wq, bh = c.br + c.bq;
    if (wm == bm) {
        if (wh == bh && c.wq > 0 && c.bq == 0) return IMBALANCE_BONUS;
        if (wh == bh && c.wq == 0 && c.bq > 0) return -IMBALANCE_BONUS;
        return 0;
    }
    switch (iabs(wh - bh)) {
        case 0: return wm > bm ? IMBALANCE_BONUS : -IMBALANCE_BONUS;
        case 1:
            if (wm > bm + 1) return IMBALANCE_BONUS;
            if (bm > wm + 1) return -IMBALANCE_BONUS;
            return 0;
        case 2:
            if (wm > bm + 2) return IMBALANCE_BONUS;
            if (bm > wm + 2) return -IMBALANCE_BONUS;
            return 0;
        default: return 0;
    }
}

// Pawnless endings that are drawn by rule.
inline bool drawn_by_rule(const PieceCounts& c) {
    if (c.wq || c.bq) return false;
    const int wm = c.wn + c.wb, bm = c.bn + c.bb;
    if (c.wr || c.br) {
        if (c.wr == 1 && c.br == 1) return wm <= 1 && bm <= 1;
        if (c.wr == 1 && c.br == 0) return wm == 0 && (bm == 1 || bm == 2);
        if (c.br == 1 && c.wr == 0) return bm == 0 && (wm == 1 || wm == 2);
        return false;
    }
    if (!c.wb && !c.bb) return c.wn < 3 && c.bn < 3;
    if (!c.wn && !c.bn) return iabs(c.wb - c.bb) < 2;
    const bool w_weak = (c.wb == 0 && c.wn <= 2) || (c.wb == 1 && c.wn == 0);
    const bool b_weak = (c.bb == 0 && c.bn <= 2) || (c.bb == 1 && c.bn == 0);
    return w_weak && b_weak;
}

// Normal-chess pawn terms for the pawn-structure cache, tagged by phase.
template <int PH>
PawnEntry& normal_pawns(uint64_t wp, uint64_t bp) {
    return pawn_entry<PH + 1>(wp, bp, [](const SideView& v, int s, int f, int rr, bool white, int& passed) {
        return pawn_terms<PH>(v, f, rr, white ? WPAWN_PST[s] : BPAWN_PST[s], passed);
    });
}

// King distances from one square: its row of the distance table, which is
// symmetric, so that a piece's distance is one load.
struct DistanceFrom {
    const unsigned char* row;
    explicit DistanceFrom(int king) : row(DIST.v[king]) {}
    int operator[](int s) const { return row[s]; }
};

template <int PH>
int normal_score() {
    constexpr const Weights& w = WEIGHTS[PH];
    const DistanceFrom to_bking(bking_loc), to_wking(wking_loc);
    PieceCounts c;
    RookState wrooks, brooks;
    int score = 0;
    uint64_t white_pawns = 0, black_pawns = 0;
    // Rooks and kings read the pawn files, complete only after the walk:
    // their squares are kept by kind, in walk order, for a second look.
    struct Squares {
        int n = 0;
        int sq[MAX_PIECES];
    } white_rooks, black_rooks, white_kings, black_kings;

    walk_pieces([&](int s, int p) {
        // Pawns, about half of the pieces, are told apart by two compares
        // before the jump table: the processor predicts these branches far
        // better than the indirect jump (slightly more instructions, faster).
        if (p == WPAWN) {
            c.pawns++;
            white_pawns |= SQUARE_BIT.v[s];
            if (PH == MIDDLEGAME) score += PAWN_TROPISM[to_bking[s]];
            return;
        }
        if (p == BPAWN) {
            c.pawns++;
            black_pawns |= SQUARE_BIT.v[s];
            if (PH == MIDDLEGAME) score -= PAWN_TROPISM[to_wking[s]];
            return;
        }
        switch (p) {
            case WKNIGHT:
                c.wn++;
                score += KNIGHT_BASE + KNIGHT_PST[s];
                if (PH != ENDGAME) score += KNIGHT_TROPISM[to_bking[s]];
                break;
            case BKNIGHT:
                c.bn++;
                score -= KNIGHT_BASE + KNIGHT_PST[s];
                if (PH != ENDGAME) score -= KNIGHT_TROPISM[to_wking[s]];
                break;
            case WBISHOP:
            case BBISHOP: {
                int sc;
                const int king_dist = p == WBISHOP ? to_bking[s] : to_wking[s];
                if (PH == OPENING)
                    sc = BISHOP_BASE + BISHOP_PST[s] + BISHOP_TROPISM[king_dist] + diagonal_empties(s);
                else if (PH == MIDDLEGAME)
                    sc = BISHOP_BASE + BISHOP_PST[s] + ROOK_TROPISM[king_dist] + diagonal_empties(s);
                else
                    sc = ENDGAME_BISHOP_BASE + BISHOP_PST[s] + ENDGAME_BISHOP_MOBILITY * diagonal_empties(s);
                if (p == WBISHOP) {
                    c.wb++;
                    score += sc;
                } else {
                    c.bb++;
                    score -= sc;
                }
                break;
            }
            case WQUEEN:
                c.wq++;
                score += QUEEN_BASE;
                if (PH != ENDGAME) score += QUEEN_TROPISM[to_bking[s]];
                if (PH == OPENING && s != D1 && (!moved[B1] || !moved[C1] || !moved[F1] || !moved[G1]))
                    score -= OPENING_QUEEN_OUT;
                break;
            case BQUEEN:
                c.bq++;
                score -= QUEEN_BASE;
                if (PH != ENDGAME) score -= QUEEN_TROPISM[to_wking[s]];
                if (PH == OPENING && s != D8 && (!moved[B8] || !moved[C8] || !moved[F8] || !moved[G8]))
                    score += OPENING_QUEEN_OUT;
                break;
            case WROOK: white_rooks.sq[white_rooks.n++] = s; break;
            case BROOK: black_rooks.sq[black_rooks.n++] = s; break;
            case WKING: white_kings.sq[white_kings.n++] = s; break;
            case BKING: black_kings.sq[black_kings.n++] = s; break;
            default: break;
        }
    });

    PawnEntry& pawns = normal_pawns<PH>(white_pawns, black_pawns);
    score += pawns.score;
    PawnFiles& pf = pawns.files;
    const int* wpc = pf.wp_count();
    const int* bpc = pf.bp_count();
    const int* wpr = pf.wp_rear();
    const int* bpr = pf.bp_rear();

    c.wr = white_rooks.n;
    for (int k = 0; k < white_rooks.n; k++) {
        const int s = white_rooks.sq[k];
        score += rook_terms<PH>(wpc, bpc, wrooks, file_of[s], rank_of[s], to_bking[s]);
    }
    c.br = black_rooks.n;
    for (int k = 0; k < black_rooks.n; k++) {
        const int s = black_rooks.sq[k];
        score -= rook_terms<PH>(bpc, wpc, brooks, file_of[s], 9 - rank_of[s], to_wking[s]);
    }
    if (PH != ENDGAME) {
        for (int k = 0; k < white_kings.n; k++) {
            const int s = white_kings.sq[k];
            const int f = file_of[s], r = rank_of[s];
            score += WKING_PST[s];
            if (white_castled == 2)
                score += w.castled_long;
            else if (white_castled == 1)
                score += w.castled_short;
            else if (moved[E1]) {
                score -= w.uncastled;
                if (wpc[f] == 0) score -= w.uncastled_open;
            }
            if (f == 4 || f == 5) {
                score -= w.king_centre;
            } else {
                if (wpc[f] > 0 && r < wpr[f])
                    score += w.shelter_own * (r - wpr[f] + 1);
                else
                    score -= w.shelter_own_missing;
                for (int g : {f + 1, f - 1}) {
                    if (wpc[g] > 0 && r < wpr[g])
                        score += w.shelter_side * (r - wpr[g] + 1);
                    else
                        score -= w.shelter_side_missing;
                }
            }
        }
        for (int k = 0; k < black_kings.n; k++) {
            const int s = black_kings.sq[k];
            const int f = file_of[s], r = rank_of[s];
            score -= BKING_PST[s];
            if (black_castled == 4)
                score -= w.castled_long;
            else if (black_castled == 3)
                score -= w.castled_short;
            else if (moved[E8]) {
                score += w.uncastled;
                if (bpc[f] == 0) score += w.uncastled_open;
            }
            // Not the mirror of white's shelter: a pawn further in front
            // costs through RANK_FLIP.
            if (f == 4 || f == 5) {
                score += w.king_centre;
            } else {
                if (bpc[f] > 0 && bpr[f] < r)
                    score += w.shelter_own * RANK_FLIP[r - bpr[f] - 1];
                else
                    score += w.shelter_own_missing;
                for (int g : {f + 1, f - 1}) {
                    if (bpc[g] > 0 && bpr[g] < r)
                        score += w.shelter_side * RANK_FLIP[r - bpr[g] - 1];
                    else
                        score += w.shelter_side_missing;
                }
            }
        }
    }

    int w_race = 0, b_race = 0;
    if (PH == ENDGAME) {
        each_square(pawns.white_passed, [&](int s) {
            const int f = file_of[s], r = rank_of[s];
            const int k = dist(bking_loc, square_of(f, 8)) - (white_to_move ? 0 : 1);
            if (8 - r < k) w_race += UNSTOPPABLE_BONUS;
        });
        each_square(pawns.black_passed, [&](int s) {
            const int f = file_of[s], r = rank_of[s];
            const int k = dist(wking_loc, square_of(f, 1)) - (white_to_move ? 1 : 0);
            if (r - 1 < k) b_race -= UNSTOPPABLE_BONUS;
        });
    }

    if (PH != ENDGAME) {
        if (!moved[D2] && board[D3] != EMPTY) score -= w.blocked_centre;
        if (!moved[E2] && board[E3] != EMPTY) score -= w.blocked_centre;
        if (!moved[D7] && board[D6] != EMPTY) score += w.blocked_centre;
        if (!moved[E7] && board[E6] != EMPTY) score += w.blocked_centre;

        const int F = file_of[wking_loc], G = file_of[bking_loc];
        if (iabs(F - G) > 2) {
            score += w.storm_mult * (wpr[G - 1] + wpr[G] + wpr[G + 1] - RANK_FLIP[bpr[F - 1]] -
                                     RANK_FLIP[bpr[F]] - RANK_FLIP[bpr[F + 1]]);
            if (bpc[F] == 0) score -= w.storm_own;
            if (bpc[F + 1] == 0) score -= w.storm_side;
            if (bpc[F - 1] == 0) score -= w.storm_side;
            if (wpc[G] == 0) score += w.storm_own;
            if (wpc[G + 1] == 0) score += w.storm_side;
            if (wpc[G - 1] == 0) score += w.storm_side;
        }
    }

    if (PH == MIDDLEGAME) score += imbalance(c);

    if (PH == ENDGAME) {
        if (c.wn + c.wb + c.wr + c.wq == 0) score += b_race;
        if (c.bn + c.bb + c.br + c.bq == 0) score += w_race;
        if (c.pawns > 0)
            score += imbalance(c);
        else if (drawn_by_rule(c))
            score = 0;
        score += KING_END_PST[wking_loc] - KING_END_PST[bking_loc];
    }
    return score;
}

}  // namespace

int opening_score() { return normal_score<OPENING>(); }
int middlegame_score() { return normal_score<MIDDLEGAME>(); }
int endgame_score() { return normal_score<ENDGAME>(); }

int opening_eval() { return cached_eval<opening_score>(); }
int middlegame_eval() { return cached_eval<middlegame_score>(); }
int endgame_eval() { return cached_eval<endgame_score>(); }
