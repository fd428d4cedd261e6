// The "modern" search profile: the same root, tables, evaluations and
// quiescence search as the classic one, with a tree shaped by late-move
// reductions, reverse futility, an eval-dependent null move, move-count,
// futility and exchange pruning near the leaves, internal iterative
// reductions and a history with bonus and malus.
#pragma once

#include "position/types.h"

// Searches the node at ply (>= 2) under the modern profile; the contract of
// search() (search.h) holds.
int search_modern(int alpha, int beta, int depth, int is_null);

// Zeroes the modern profile's history tables.
void clear_modern_tables();

// The child search of the root under the chosen profile.
int search_child(int alpha, int beta, int depth);

// The index in list (count moves of the position) of the move a table entry
// stored, or -1: the modern search with drops stores move codes
// (move_code), the other searches indices into their move lists.
int table_move_index(const Move* list, int count, int stored);
