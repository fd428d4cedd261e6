// What the console shows a person beyond the protocol: the game state below
// the board diagram. (Moves typed in standard notation, and the reasons a
// move is refused, are read in position/notation.)
#pragma once

#include <cstdio>

// The lines printed below the console diagram: the side to move and the
// move number (counted from the start of the game record), and in
// crazyhouse and bughouse the pieces in hand.
void print_game_state(FILE* out);
