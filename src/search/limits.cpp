/*
 * Restricts root moves to the listed search_moves; an empty list allows every move.
 */
#include "search/limits.h"

long node_limit;
Move search_moves[MAX_MOVES];
int search_move_count;

int root_move_allowed(const Move& m) {
    if (search_move_count == 0) return 1;
    for (int i = 0; i < search_move_count; i++)
        if (same_move(m, search_moves[i])) return 1;
    return 0;
}
