#include "eval/suicide.h"

namespace {

// Pawn terms, penalties as positive numbers.
constexpr int FREE_FRONT = 8;                         // the square in front is empty
constexpr int BACKWARD = 8, ISOLATED = 12;            // isolated: further
constexpr int OPEN_BACKWARD = 5, OPEN_ISOLATED = 8;   // no enemy pawn on the file
constexpr int DOUBLED = 15;                           // per pawn of the file
constexpr int PASSED_PER_RANK = 3, PASSED_BASE = 24;
constexpr int EDGE_PASSED_PER_RANK = 2, PASSED_NOT_ISOLATED = 6;
constexpr int NO_LEFT_PAWN = 20;  // no own pawn on the file towards the a-file
// A pawn that can be forced into an exchange, unless the square it would be
// taken on has DEFENDERS_ENOUGH attackers of the other side.
constexpr int EXPOSED = 30, DEFENDERS_ENOUGH = 2;
// Per empty square a piece reaches.
constexpr int MOBILITY = 4;
// The bishop count of a side with bishops on both colours.
constexpr int BOTH_COLOURS = 99;
// Opposite bishops scale the score by the share of the full board's pieces left.
constexpr int FULL_BOARD = 32;

// Reads a square that may lie beyond the array (pawn patterns of a pawn
// on its last rank) as frame.
inline int at(int s) { return s >= 0 && s < BOARD_SIZE ? board[s] : FRAME; }

// Attackers per colour and square, counted by the walk's own scans so that
// the exposure terms need no attack scans of their own. A frame square a
// scan stops on is counted too: the attack test of such a square sees it.
struct AttackCounts {
    uint8_t n[2][BOARD_SIZE];  // [colour][square]

    auto adder(int colour) {
        return [this, colour](int t) { n[colour][t]++; };
    }
    // The attack test of a square in front of a pawn: off the scanned squares
    // never attacked; frame squares among them as the scans see them.
    bool attacked(int t, int colour) const { return t >= A1 && t <= H8 && n[colour][t]; }
    // The attacker count: board squares only.
    int attackers(int t, int colour) const { return t >= A1 && t <= H8 && board[t] != FRAME ? n[colour][t] : 0; }
};

// Pawn structure from the owner's side (subtracted for black).
inline int structure(const SideView& v, int f, int rr) {
    const PawnClass c = classify_pawn(v, f, rr);
    int sc = 0;
    if (c.backward) sc -= BACKWARD;
    if (c.isolated) sc -= ISOLATED;
    if (v.enemy_count[f] == 0) {
        if (c.backward) sc -= OPEN_BACKWARD;
        if (c.isolated) sc -= OPEN_ISOLATED;
    }
    if (v.own_count[f] > 1) sc -= DOUBLED * (v.own_count[f] - 1);
    if (c.passed) {
        sc += PASSED_PER_RANK * rr + PASSED_BASE;
        if (f == 1 || f == 8) sc += EDGE_PASSED_PER_RANK * rr;
        if (!c.isolated) sc += PASSED_NOT_ISOLATED;
    }
    if (v.own_count[f - 1] == 0) sc -= NO_LEFT_PAWN;
    return sc;
}

// Penalty for a white pawn that can be forced into an exchange.
inline int white_exposure(const AttackCounts& a, int s, int r) {
    if (at(s + 24) == BPAWN || at(s + 22) == BPAWN || at(s + 26) == BPAWN) return 0;
    if ((r < 6 && (at(s + 25) == BPAWN || at(s + 23) == BPAWN)) || (r == 4 && at(s + 35) == BPAWN) ||
        at(s + 37) == BPAWN)
        return a.attackers(s + 11, BLACK) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    if (a.attacked(s + 11, BLACK)) return a.attackers(s + 11, BLACK) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    if (a.attacked(s + 13, BLACK)) return a.attackers(s + 13, BLACK) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    return 0;
}

// The black form; its first test looks for black pawns, not white ones.
inline int black_exposure(const AttackCounts& a, int s, int r) {
    if (at(s - 24) == BPAWN || at(s - 22) == BPAWN || at(s - 26) == BPAWN) return 0;
    if ((r > 3 && (at(s - 25) == WPAWN || at(s - 23) == WPAWN)) || (r == 5 && at(s - 35) == WPAWN) ||
        at(s - 37) == WPAWN)
        return a.attackers(s - 11, WHITE) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    if (a.attacked(s - 11, WHITE)) return a.attackers(s - 11, WHITE) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    if (a.attacked(s - 13, WHITE)) return a.attackers(s - 13, WHITE) >= DEFENDERS_ENOUGH ? 0 : EXPOSED;
    return 0;
}

// Bishops per side: count (99 once both colours are held) and the colour
// of the last one.
struct Bishops {
    int count = 0, last_colour = 0;
    void see(int colour) {
        if (count > 0 && colour != last_colour) count = BOTH_COLOURS;
        count++;
        last_colour = colour;
    }
};

}  // namespace

int suicide_score() {
    int score = material;
    Bishops wb, bb;
    uint64_t white_pawns = 0, black_pawns = 0;
    AttackCounts a{};
    auto wa = a.adder(WHITE), ba = a.adder(BLACK);

    walk_pieces([&](int s, int p) {
        switch (p) {
            case WPAWN:
                white_pawns |= SQUARE_BIT.v[s];
                if (board[s + 12] == EMPTY) score += FREE_FRONT;
                wa(s + 11);
                wa(s + 13);
                break;
            case BPAWN:
                black_pawns |= SQUARE_BIT.v[s];
                if (board[s - 12] == EMPTY) score -= FREE_FRONT;
                ba(s - 11);
                ba(s - 13);
                break;
            case WKNIGHT: score += SUICIDE_PST[s] + MOBILITY * offset_empties(s, KNIGHT_OFFSETS, wa); break;
            case BKNIGHT: score -= SUICIDE_PST[s] + MOBILITY * offset_empties(s, KNIGHT_OFFSETS, ba); break;
            case WBISHOP:
                score += SUICIDE_PST[s] + MOBILITY * diagonal_empties(s, wa);
                wb.see(SQUARE_COLOUR[s]);
                break;
            case BBISHOP:
                score -= SUICIDE_PST[s] + MOBILITY * diagonal_empties(s, ba);
                bb.see(SQUARE_COLOUR[s]);
                break;
            case WROOK: score += SUICIDE_PST[s] + MOBILITY * orthogonal_empties(s, wa); break;
            case BROOK: score -= SUICIDE_PST[s] + MOBILITY * orthogonal_empties(s, ba); break;
            case WQUEEN: score += SUICIDE_PST[s] + MOBILITY * (diagonal_empties(s, wa) + orthogonal_empties(s, wa)); break;
            case BQUEEN: score -= SUICIDE_PST[s] + MOBILITY * (diagonal_empties(s, ba) + orthogonal_empties(s, ba)); break;
            case WKING: score += (SUICIDE_PST[s] >> 1) + MOBILITY * offset_empties(s, KING_OFFSETS, wa); break;
            case BKING: score -= (SUICIDE_PST[s] >> 1) + MOBILITY * offset_empties(s, KING_OFFSETS, ba); break;
            default: break;
        }
    });
    // The exposure terms need every attack counted.
    each_square(white_pawns, [&](int s) { score -= white_exposure(a, s, rank_of[s]); });
    each_square(black_pawns, [&](int s) { score += black_exposure(a, s, rank_of[s]); });

    score += pawn_sums<PAWN_TAG_SUICIDE>(white_pawns, black_pawns,
                                         [](const SideView& v, int s, int f, int rr, bool, int&) {
                                             return SUICIDE_PST[s] + structure(v, f, rr);
                                         })
                 .score;

    if (wb.count != BOTH_COLOURS && bb.count != BOTH_COLOURS && wb.count >= 1 && bb.count >= 1 &&
        wb.last_colour != bb.last_colour && num_pieces < FULL_BOARD)
        score = opposite_bishop_scale(score, num_pieces);
    return score;
}

int opposite_bishop_scale(int score, int pieces_left) {
    return static_cast<int>(pieces_left * (1.0 / FULL_BOARD) * score);
}

int suicide_eval() { return cached_eval<suicide_score>(); }
