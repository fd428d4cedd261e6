#include "eval/losers.h"


namespace {

struct SideCount {
    int pieces = 0, pawns = 0, passed = 0, king_pst2 = 0;
};

// A pawn's terms from its owner's side that depend on the pawns alone;
// passed is set for a passed pawn.
inline int pawn_structure(const SideView& v, int s, int f, int rr, int& passed) {
    int sc = LOSERS_PST[s] + 8 * rr - 16;
    const PawnClass c = classify_pawn(v, f, rr);
    if (c.backward) sc -= 8;
    if (c.isolated) sc -= 12;
    if (v.enemy_count[f] == 0) {
        if (c.backward) sc -= 5;
        if (c.isolated) sc -= 8;
    }
    if (v.own_count[f] > 1) sc -= 8 * (v.own_count[f] - 1);
    passed = c.passed;
    if (c.passed) {
        sc += 10 * rr + 5;
        if (rr == 7) sc += 50;
        if (f == 1 || f == 8) sc += 2 * rr;
        if (!c.isolated) sc += 24;
    }
    if (v.own_count[f - 1] == 0) sc -= 5;
    return sc;
}

inline int piece_terms(int s, int p, SideCount& n) {
    switch (p) {
        case WKNIGHT:
        case BKNIGHT: n.pieces++; return 2 * LOSERS_PST[s] + 4 * offset_empties(s, KNIGHT_OFFSETS);
        case WBISHOP:
        case BBISHOP: n.pieces++; return LOSERS_PST[s] + 4 * diagonal_empties(s);
        case WROOK:
        case BROOK: n.pieces++; return LOSERS_PST[s] + 4 * orthogonal_empties(s);
        case WQUEEN:
        case BQUEEN: n.pieces++; return LOSERS_PST[s] + 4 * (diagonal_empties(s) + orthogonal_empties(s));
        case WKING:
        case BKING: n.king_pst2 = 2 * LOSERS_PST[s]; return offset_empties(s, KING_OFFSETS);
        default: return 0;
    }
}

}  // namespace

int losers_score() {
    SideCount w, b;
    int score = 0;
    uint64_t white_pawns = 0, black_pawns = 0;

    // One side at a time, so that no piece needs a colour test.
    walk_side(WHITE, [&](int s, int p) {
        if (p == WPAWN) {
            w.pieces++;
            w.pawns++;
            white_pawns |= SQUARE_BIT.v[s];
            if (board[s + 12] == EMPTY) score += 4;
        } else {
            score += piece_terms(s, p, w);
        }
    });
    walk_side(BLACK, [&](int s, int p) {
        if (p == BPAWN) {
            b.pieces++;
            b.pawns++;
            black_pawns |= SQUARE_BIT.v[s];
            if (board[s - 12] == EMPTY) score -= 4;
        } else {
            score -= piece_terms(s, p, b);
        }
    });

    const PawnSums& pawns = pawn_sums<PAWN_TAG_LOSERS>(
        white_pawns, black_pawns,
        [](const SideView& v, int s, int f, int rr, bool, int& passed) { return pawn_structure(v, s, f, rr, passed); });
    score += pawns.score;
    w.passed = pawns.white_passed;
    b.passed = pawns.black_passed;

    // With many pieces left a centralised king counts against its side.
    if (w.pieces + b.pieces > 10) score += b.king_pst2 - w.king_pst2;

    const int m = material;
    if (iabs(m) > 900 && m > 0 && computer_side == WHITE && w.passed == 0)
        score += 1800 - m;
    else if (iabs(m) > 900 && m < 0 && computer_side == BLACK && b.passed == 0)
        score += -1800 - m;
    else
        score += m;

    if (w.pawns == 0)
        score += 200;
    else if (b.pawns == 0)
        score -= 200;

    if (w.pieces == 0)
        score = MATE;
    else if (b.pieces == 0)
        score = -MATE;
    return score;
}

int losers_eval() { return cached_eval<losers_score>(); }
