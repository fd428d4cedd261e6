// Making and taking back moves, and the legality test after a move.
#pragma once

#include "position/types.h"

void make_move(const Move* list, int i);
void unmake_move(const Move* list, int i);
// Called after make_move of move i; was_in_check is in_check() before it.
int check_legal(const Move* list, int i, int was_in_check);
