#include "eval/suicide.h"

#include "position/attacks.h"

namespace {

// Reads a square that may lie beyond the array (pawn patterns of a pawn
// on its last rank) as frame.
inline int at(int s) { return s >= 0 && s < BOARD_SIZE ? board[s] : FRAME; }

// Attack queries only for squares whose knight jumps stay in the array.
inline bool in_rows(int s) { return s >= 24 && s < 120; }
inline int attacked(int s, int colour) { return in_rows(s) && is_attacked(s, colour); }
inline int attackers(int s, int colour) { return in_rows(s) ? count_attackers(s, colour) : 0; }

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
inline int white_exposure(int s, int r) {
    if (at(s + 24) == BPAWN || at(s + 22) == BPAWN || at(s + 26) == BPAWN) return 0;
    if ((r < 6 && (at(s + 25) == BPAWN || at(s + 23) == BPAWN)) || (r == 4 && at(s + 35) == BPAWN) ||
        at(s + 37) == BPAWN)
        return attackers(s + 11, BLACK) >= 2 ? 0 : 30;
    if (attacked(s + 11, BLACK)) return attackers(s + 11, BLACK) >= 2 ? 0 : 30;
    if (attacked(s + 13, BLACK)) return attackers(s + 13, BLACK) >= 2 ? 0 : 30;
    return 0;
}

// The black form; its first test looks for black pawns, not white ones.
inline int black_exposure(int s, int r) {
    if (at(s - 24) == BPAWN || at(s - 22) == BPAWN || at(s - 26) == BPAWN) return 0;
    if ((r > 3 && (at(s - 25) == WPAWN || at(s - 23) == WPAWN)) || (r == 5 && at(s - 35) == WPAWN) ||
        at(s - 37) == WPAWN)
        return attackers(s - 11, WHITE) >= 2 ? 0 : 30;
    if (attacked(s - 11, WHITE)) return attackers(s - 11, WHITE) >= 2 ? 0 : 30;
    if (attacked(s - 13, WHITE)) return attackers(s - 13, WHITE) >= 2 ? 0 : 30;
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

    walk_pieces([&](int s, int p) {
        switch (p) {
            case WPAWN:
                white_pawns |= SQUARE_BIT.v[s];
                if (board[s + 12] == EMPTY) score += 8;
                score -= white_exposure(s, rank_of[s]);
                break;
            case BPAWN:
                black_pawns |= SQUARE_BIT.v[s];
                if (board[s - 12] == EMPTY) score -= 8;
                score += black_exposure(s, rank_of[s]);
                break;
            case WKNIGHT: score += SUICIDE_PST[s] + 4 * offset_empties(s, KNIGHT_OFFSETS); break;
            case BKNIGHT: score -= SUICIDE_PST[s] + 4 * offset_empties(s, KNIGHT_OFFSETS); break;
            case WBISHOP:
                score += SUICIDE_PST[s] + 4 * diagonal_empties(s);
                wb.see(SQUARE_COLOUR[s]);
                break;
            case BBISHOP:
                score -= SUICIDE_PST[s] + 4 * diagonal_empties(s);
                bb.see(SQUARE_COLOUR[s]);
                break;
            case WROOK: score += SUICIDE_PST[s] + 4 * orthogonal_empties(s); break;
            case BROOK: score -= SUICIDE_PST[s] + 4 * orthogonal_empties(s); break;
            case WQUEEN: score += SUICIDE_PST[s] + 4 * (diagonal_empties(s) + orthogonal_empties(s)); break;
            case BQUEEN: score -= SUICIDE_PST[s] + 4 * (diagonal_empties(s) + orthogonal_empties(s)); break;
            case WKING: score += (SUICIDE_PST[s] >> 1) + 4 * offset_empties(s, KING_OFFSETS); break;
            case BKING: score -= (SUICIDE_PST[s] >> 1) + 4 * offset_empties(s, KING_OFFSETS); break;
            default: break;
        }
    });

    score += pawn_entry<PAWN_TAG_SUICIDE>(white_pawns, black_pawns,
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
