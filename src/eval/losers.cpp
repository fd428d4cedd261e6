#include "eval/losers.h"


namespace {

// Pawn terms, penalties as positive numbers: an advancement of
// ADVANCE_PER_RANK a rank less ADVANCE_OFFSET, and FREE_FRONT when the
// square in front is empty.
constexpr int ADVANCE_PER_RANK = 8, ADVANCE_OFFSET = 16, FREE_FRONT = 4;
constexpr int BACKWARD = 8, ISOLATED = 12;            // isolated: further
constexpr int OPEN_BACKWARD = 5, OPEN_ISOLATED = 8;   // no enemy pawn on the file
constexpr int DOUBLED = 8;                            // per pawn of the file
constexpr int PASSED_PER_RANK = 10, PASSED_BASE = 5, PASSED_ON_7TH = 50;
constexpr int EDGE_PASSED_PER_RANK = 2, PASSED_NOT_ISOLATED = 24;
constexpr int NO_LEFT_PAWN = 5;  // no own pawn on the file towards the a-file
// Pieces: a multiple of the square table and MOBILITY per empty square
// reached; a king counts its empty neighbours once.
constexpr int MOBILITY = 4, KNIGHT_PST_MULT = 2, KING_PST_MULT = 2;
// With more than this many pieces besides the kings, a centralised king
// counts against its side.
constexpr int MANY_PIECES = 10;
// A lead beyond LARGE_LEAD for the engine's side, without a passed pawn,
// counts as LEAD_MIRROR - lead: a win comes from giving pieces away.
constexpr int LARGE_LEAD = 900, LEAD_MIRROR = 1800;
// A side without pawns.
constexpr int NO_PAWNS = 200;

struct SideCount {
    int pieces = 0, pawns = 0, passed = 0, king_pst2 = 0;
};

// A pawn's terms from its owner's side that depend on the pawns alone;
// passed is set for a passed pawn.
inline int pawn_structure(const SideView& v, int s, int f, int rr, int& passed) {
    int sc = LOSERS_PST[s] + ADVANCE_PER_RANK * rr - ADVANCE_OFFSET;
    const PawnClass c = classify_pawn(v, f, rr);
    if (c.backward) sc -= BACKWARD;
    if (c.isolated) sc -= ISOLATED;
    if (v.enemy_count[f] == 0) {
        if (c.backward) sc -= OPEN_BACKWARD;
        if (c.isolated) sc -= OPEN_ISOLATED;
    }
    if (v.own_count[f] > 1) sc -= DOUBLED * (v.own_count[f] - 1);
    passed = c.passed;
    if (c.passed) {
        sc += PASSED_PER_RANK * rr + PASSED_BASE;
        if (rr == 7) sc += PASSED_ON_7TH;
        if (f == 1 || f == 8) sc += EDGE_PASSED_PER_RANK * rr;
        if (!c.isolated) sc += PASSED_NOT_ISOLATED;
    }
    if (v.own_count[f - 1] == 0) sc -= NO_LEFT_PAWN;
    return sc;
}

inline int piece_terms(int s, int p, SideCount& n) {
    switch (p) {
        case WKNIGHT:
        case BKNIGHT: n.pieces++; return KNIGHT_PST_MULT * LOSERS_PST[s] + MOBILITY * offset_empties(s, KNIGHT_OFFSETS);
        case WBISHOP:
        case BBISHOP: n.pieces++; return LOSERS_PST[s] + MOBILITY * diagonal_empties(s);
        case WROOK:
        case BROOK: n.pieces++; return LOSERS_PST[s] + MOBILITY * orthogonal_empties(s);
        case WQUEEN:
        case BQUEEN: n.pieces++; return LOSERS_PST[s] + MOBILITY * (diagonal_empties(s) + orthogonal_empties(s));
        case WKING:
        case BKING: n.king_pst2 = KING_PST_MULT * LOSERS_PST[s]; return offset_empties(s, KING_OFFSETS);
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
            if (board[s + 12] == EMPTY) score += FREE_FRONT;
        } else {
            score += piece_terms(s, p, w);
        }
    });
    walk_side(BLACK, [&](int s, int p) {
        if (p == BPAWN) {
            b.pieces++;
            b.pawns++;
            black_pawns |= SQUARE_BIT.v[s];
            if (board[s - 12] == EMPTY) score -= FREE_FRONT;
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
    if (w.pieces + b.pieces > MANY_PIECES) score += b.king_pst2 - w.king_pst2;

    const int m = material;
    if (iabs(m) > LARGE_LEAD && m > 0 && computer_side == WHITE && w.passed == 0)
        score += LEAD_MIRROR - m;
    else if (iabs(m) > LARGE_LEAD && m < 0 && computer_side == BLACK && b.passed == 0)
        score += -LEAD_MIRROR - m;
    else
        score += m;

    if (w.pawns == 0)
        score += NO_PAWNS;
    else if (b.pawns == 0)
        score -= NO_PAWNS;

    if (w.pieces == 0)
        score = MATE;
    else if (b.pieces == 0)
        score = -MATE;
    return score;
}

int losers_eval() { return cached_eval<losers_score>(); }
