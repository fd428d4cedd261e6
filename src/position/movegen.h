// Pseudo-legal move generation for all rule sets.
#pragma once

#include "position/types.h"

extern int captures;       // in: 1 = captures (and promotions) only; suicide sets it
extern int num_moves;      // out: moves written by the last gen_moves
extern int kingcap;        // out: the side to move can capture the enemy king
extern int capture_found;  // a capture was written in this call

// Fills moves[0 .. num_moves-1]; the array must hold MAX_MOVES entries.
void gen_moves(Move* moves);
