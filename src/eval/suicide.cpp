#include "eval/suicide.h"

namespace {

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
    if (c.backward) sc -= 8;
    if (c.isolated) sc -= 12;
    if (v.enemy_count[f] == 0) {
        if (c.backward) sc -= 5;
        if (c.isolated) sc -= 8;
    }
    if (v.own_count[f] > 1) sc -= 15 * (v.own_count[f] - 1);
    if (c.passed) {
        sc += 3 * rr + 24;
        if (f == 1 || f == 8) sc += 2 * rr;
        if (!c.isolated) sc += 6;
    }
    if (v.own_count[f - 1] == 0) sc -= 20;
    return sc;
}

// Penalty for a white pawn that can be forced into an exchange.
inline int white_exposure(const AttackCounts& a, int s, int r) {
    if (at(s + 24) == BPAWN || at(s + 22) == BPAWN || at(s + 26) == BPAWN) return 0;
    if ((r < 6 && (at(s + 25) == BPAWN || at(s + 23) == BPAWN)) || (r == 4 && at(s + 35) == BPAWN) ||
        at(s + 37) == BPAWN)
        return a.attackers(s + 11, BLACK) >= 2 ? 0 : 30;
    if (a.attacked(s + 11, BLACK)) return a.attackers(s + 11, BLACK) >= 2 ? 0 : 30;
    if (a.attacked(s + 13, BLACK)) return a.attackers(s + 13, BLACK) >= 2 ? 0 : 30;
    return 0;
}

// The black form; its first test looks for black pawns, not white ones.
inline int black_exposure(const AttackCounts& a, int s, int r) {
    if (at(s - 24) == BPAWN || at(s - 22) == BPAWN || at(s - 26) == BPAWN) return 0;
    if ((r > 3 && (at(s - 25) == WPAWN || at(s - 23) == WPAWN)) || (r == 5 && at(s - 35) == WPAWN) ||
        at(s - 37) == WPAWN)
        return a.attackers(s - 11, WHITE) >= 2 ? 0 : 30;
    if (a.attacked(s - 11, WHITE)) return a.attackers(s - 11, WHITE) >= 2 ? 0 : 30;
    if (a.attacked(s - 13, WHITE)) return a.attackers(s - 13, WHITE) >= 2 ? 0 : 30;
    return 0;
}

// Bishops per side: count (99 once both colours are held) and the colour
// of the last one.
struct Bishops {
    int count = 0, last_colour = 0;
    void see(int colour) {
        if (count > 0 && colour != last_colour) count = 99;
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
                if (board[s + 12] == EMPTY) score += 8;
                wa(s + 11);
                wa(s + 13);
                break;
            case BPAWN:
                black_pawns |= SQUARE_BIT.v[s];
                if (board[s - 12] == EMPTY) score -= 8;
                ba(s - 11);
                ba(s - 13);
                break;
            case WKNIGHT: score += SUICIDE_PST[s] + 4 * offset_empties(s, KNIGHT_OFFSETS, wa); break;
            case BKNIGHT: score -= SUICIDE_PST[s] + 4 * offset_empties(s, KNIGHT_OFFSETS, ba); break;
            case WBISHOP:
                score += SUICIDE_PST[s] + 4 * diagonal_empties(s, wa);
                wb.see(SQUARE_COLOUR[s]);
                break;
            case BBISHOP:
                score -= SUICIDE_PST[s] + 4 * diagonal_empties(s, ba);
                bb.see(SQUARE_COLOUR[s]);
                break;
            case WROOK: score += SUICIDE_PST[s] + 4 * orthogonal_empties(s, wa); break;
            case BROOK: score -= SUICIDE_PST[s] + 4 * orthogonal_empties(s, ba); break;
            case WQUEEN: score += SUICIDE_PST[s] + 4 * (diagonal_empties(s, wa) + orthogonal_empties(s, wa)); break;
            case BQUEEN: score -= SUICIDE_PST[s] + 4 * (diagonal_empties(s, ba) + orthogonal_empties(s, ba)); break;
            case WKING: score += (SUICIDE_PST[s] >> 1) + 4 * offset_empties(s, KING_OFFSETS, wa); break;
            case BKING: score -= (SUICIDE_PST[s] >> 1) + 4 * offset_empties(s, KING_OFFSETS, ba); break;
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

    if (wb.count != 99 && bb.count != 99 && wb.count >= 1 && bb.count >= 1 &&
        wb.last_colour != bb.last_colour && num_pieces < 32)
        score = opposite_bishop_scale(score, num_pieces);
    return score;
}

int opposite_bishop_scale(int score, int pieces_left) {
    return static_cast<int>(pieces_left * 0.03125 * score);
}

int suicide_eval() { return cached_eval<suicide_score>(); }
