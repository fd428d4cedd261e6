// Move ordering. (stub)
#pragma once

#include "position/types.h"

void order_moves(const Move* list, int* scores, int* exchange, int count, int hash_move);
