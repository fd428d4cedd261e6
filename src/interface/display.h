// The board diagram.
#pragma once

#include <cstdio>

// Prints the board to out: white at the bottom (rank 8 first, a to h) when
// side is odd, black at the bottom (rank 1 first, h to a) when it is even.
// The console passes 1 - computer_side, the EPD runner 1.
void display_board(FILE* out, int side);
