// Attack detection on the current board.
#pragma once

#include "position/types.h"

// Colour arguments: only the lowest bit counts (odd = white). Squares off the
// board are never attacked.
int is_attacked(int square, int colour);
int count_attackers(int square, int colour);
int is_attacked_by_non_king(int square, int colour);
// Is the side to move in check (always 0 in suicide).
int in_check();
// After move i of the list was made: is the side now to move in check.
int gives_check(const Move* moves, int i);
