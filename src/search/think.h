// The root driver: iterative deepening with aspiration windows over the
// root search, time rules and result detection.
#pragma once

#include "position/types.h"

extern int legal_root_moves;
extern int root_best_score;
extern int root_best_index;
extern int root_fail_low;
extern int root_incomplete;
extern long root_move_nodes[MAX_MOVES];
extern int root_lost[MAX_PLY];
extern int all_root_lost;
extern int root_moves_left;
constexpr int ROOT_MOVE_TEXT_SIZE = 16;
extern char root_move_text[ROOT_MOVE_TEXT_SIZE];
extern signed char completed_depth;
constexpr int PV_TEXT_SIZE = 256;
extern char pv_text[PV_TEXT_SIZE];
extern int restarts;

// Chooses the engine's move for the current position, or returns
// dummy_move; may set game_result.
Move think();
// Searches the root with the window (alpha, beta) to depth plies.
Move root_search(int alpha, int beta, int depth);
// Clears the principal variations, killers, history and root node counts.
void clear_search_tables();
