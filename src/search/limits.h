// Limits of a search beyond its time and depth: a node count and the root
// moves it may choose from.
#pragma once

#include "position/types.h"

// Nodes the search may spend (0: no limit). Tested where the search polls
// its input, so a search may pass the limit by up to one poll interval.
extern long node_limit;
// Root moves the search may choose from; none: all.
extern Move search_moves[MAX_MOVES];
extern int search_move_count;
// 1 when m may be chosen at the root.
int root_move_allowed(const Move& m);
