// Pseudo-legal move generation for all rule sets.
#pragma once

#include "position/types.h"

extern int captures;       // in: 1 = captures (and promotions) only; suicide sets it
extern int num_moves;      // out: moves written by the last gen_moves
extern int kingcap;        // out: the side to move can capture the enemy king
extern int capture_found;  // a capture was written in this call

// Fills moves[0 .. num_moves-1]; the array must hold MAX_MOVES entries.
void gen_moves(Move* moves);

// Generation in stages, for a search that tries a few moves before the rest.
// Each writes from list[start] on and returns the new end; MAX_MOVES bounds
// the whole list, as for gen_moves. Together the two stages write exactly
// the moves gen_moves writes with captures == 0, each once: gen_captures the
// captures and promotions (where captures are compulsory, promotions by a
// push are left to gen_quiets), gen_quiets the other moves, drops last (none
// in suicide when there is a capture). Both set kingcap and capture_found.
int gen_captures(Move* list, int start);
int gen_quiets(Move* list, int start);

// Whether gen_moves (captures == 0) would write m, as read from its from,
// target and promoted fields, in this position (one where the side to move
// cannot take the enemy king); if so the other fields are filled in. For a
// move kept from another position: a table move, a killer.
bool pseudo_legal(Move& m);

// A move in 16 bits (for the transposition table) and back; the promotion
// piece's colour is the side to move's.
int move_code(const Move& m);
Move code_move(int code);
