// The expected reply ("hint") and the book moves of the current position ("bk").
#pragma once

#include "position/types.h"

// Keeps the move the last search expects next: called after each search
// with the move Kolvo then played (the reply in the principal variation
// becomes the hint for the position after it), or with dummy_move after a
// search of the current position (pondering, analysis: its first move).
// A search that completed no iteration leaves the old hint.
void remember_hint(const Move& played);
// Drops the remembered move (a new game).
void forget_hint();

// The hint for the current position: the remembered move when it was
// found for this very position and is legal here, else the book move with
// the greatest weight (text book, then BinBook). 1 with *m set, 0 for none.
int find_hint(Move* m);

// "hint": "Hint: MOVE" in coordinates; with no hint nothing under xboard,
// a line saying so at the console.
void print_hint();

// "bk": the book moves of the current position with their weights, each
// line beginning with a blank, and an empty line at the end.
void print_book_moves();
