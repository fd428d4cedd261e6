// stub: proof-number search comes later
#include "proof/pn.h"

#include <cstdio>

Move pn_move;
int pn_forced_win;
int pn_refuted;
int pn_time_budget;
int win_announced;
int pn_max_nodes = 200000;

void pn_think() { pn_move = dummy_move; }
Move pn_check_move(Move m) { return m; }
void prove_position() { std::printf("Proof-number search is not available.\n"); }
