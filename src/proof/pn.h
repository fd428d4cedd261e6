// Proof-number search.
#pragma once

#include "position/types.h"

extern Move pn_move;
extern int pn_forced_win;
extern int pn_refuted;
extern int pn_time_budget;
extern int win_announced;
// Nodes the proof-number search may allocate (set by the configuration file).
extern int pn_max_nodes;

// Root search during play in suicide and losers.
void pn_think();
// Returns m, or pn_move (setting pn_refuted) when m is proven to lose.
Move pn_check_move(Move m);
// The "prove" command's search.
void prove_position();
