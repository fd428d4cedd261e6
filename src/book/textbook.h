// Text opening books.
#pragma once

#include "position/types.h"

// Loads the book of the current rule set; 1 when it was read.
int load_text_book();
// The book move for the current game, or dummy_move.
Move choose_book_move();
