/*
 * Both counts walk the piece slots from 1, skip those holding square 0, and take the colour from
 * the low bit of the piece code. The outcome without moves depends on the rule-set row in force.
 */
#include "position/rules.h"

#include "position/attacks.h"
#include "position/board.h"
#include "position/variants.h"

void count_pieces_by_colour(int* white, int* black) {
    int w = 0, b = 0;
    for (int n = 1; n < PIECE_SLOTS; n++) {
        const int s = pieces[n];
        if (!s) continue;
        if (board[s] & 1) w++;
        else b++;
    }
    *white = w;
    *black = b;
}

int no_move_outcome() {
    if (rule_set().no_move == NO_MOVE_WINS) return 1;
    if (rule_set().no_move == NO_MOVE_FEWER_PIECES_WIN) {
        int w, b;
        count_pieces_by_colour(&w, &b);
        const int own = white_to_move ? w : b, other = white_to_move ? b : w;
        // With white to move, 3 pieces against 5 give 1, and 5 against 3 give -1.
        return own < other ? 1 : (own > other ? -1 : 0);
    }
    return in_check() ? -1 : 0;
}

// BLACK is 0, so a winner is tested with >= 0, not for nonzero.
int losers_bare_king() { return losers_bare_king_winner() >= 0; }

int losers_bare_king_winner() {
    if (!rules().bare_king_wins) return -1;
    int white_rest = 0, black_rest = 0;
    for (int n = 1; n < PIECE_SLOTS; n++) {
        const int s = pieces[n];
        if (!s) continue;
        const int p = board[s];
        if (p == WKING || p == BKING) continue;
        if (p & 1) white_rest++;
        else black_rest++;
    }
    if (white_rest == 0) return WHITE;
    return black_rest == 0 ? BLACK : -1;
}
