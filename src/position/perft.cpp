/*
 * Counts legal move paths by recursion, with a move list per level. The entry point checks the
 * depth and clears the capture-only mode, then the recursion adds its leaves to a global total
 * that is never reset here.
 */
#include "position/perft.h"

#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"

int64_t perft_nodes;

namespace {

void perft_node(int depth) {
    if (losers_bare_king()) return;  // the game is over
    Move moves[MAX_MOVES];
    const int check = in_check();
    const int n = gen_rule_moves(moves, check);  // losers: captures are compulsory
    // The last level adds the legality result itself, which saves one recursion per leaf.
    if (depth == 1) {
        for (int i = 0; i < n; i++) {
            make_move(moves, i);
            perft_nodes += check_legal(moves, i, check);
            unmake_move(moves, i);
        }
        return;
    }
    for (int i = 0; i < n; i++) {
        make_move(moves, i);
        if (check_legal(moves, i, check)) perft_node(depth - 1);
        unmake_move(moves, i);
    }
}

}  // namespace

int perft(int depth) {
    if (depth < 0 || depth > MAX_PERFT_DEPTH || ply + depth >= MAX_PLY) return 0;
    if (depth == 0) {
        perft_nodes++;
        return 1;
    }
    captures = 0;  // all moves (suicide's generator sets it for itself)
    perft_node(depth);
    captures = 0;
    return 1;
}
