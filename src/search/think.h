// The root driver: iterative deepening with aspiration windows over the
// root search, time rules and result detection.
#pragma once

#include "position/types.h"
#include "search/search.h"


// Chooses the engine's move for the current position, or returns
// dummy_move; may set game_result.
Move think();
// Searches the root with the window (alpha, beta) to depth plies.
Move root_search(int alpha, int beta, int depth);
// Clears the principal variations, killers, history and root node counts.
void clear_search_tables();
