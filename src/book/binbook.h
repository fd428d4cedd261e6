// Binary opening book.
#pragma once

#include "position/types.h"

// The "book" command: builds the book from PGN.
void build_binbook();
// The book move for the current position, or dummy_move.
Move probe_binbook();
