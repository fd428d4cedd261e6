// Making and taking back moves, and the legality test after a move.
#pragma once

#include <cstdint>

#include "position/types.h"

void make_move(const Move* list, int i);
void unmake_move(const Move* list, int i);
// The hash make_move would leave after m, without making it: lets a search
// start loading a child's table slots early.
uint32_t hash_after(const Move& m);
// Called after make_move of move i; was_in_check is in_check() before it.
int check_legal(const Move* list, int i, int was_in_check);
// Is any of the count moves of list (generated in the position as it
// stands) legal? was_in_check as for check_legal.
int any_legal_move(const Move* list, int count, int was_in_check);
// Has the side to move a legal move among those gen_moves gives?
int has_legal_move();
// Losers move list: only the captures when one of them is legal, otherwise
// every move. Returns the number of moves written (also left in num_moves).
int gen_losers_moves(Move* list, int was_in_check);
// The move list of the rule set in force: the losers list in losers, every
// generated move otherwise. Returns the count (also left in num_moves).
int gen_rule_moves(Move* list, int was_in_check);
