// Zobrist keys of the position and the holdings. (stub)
#pragma once

#include <cstdint>

#include "position/types.h"

extern uint32_t zobrist[PIECE_CODES][BOARD_SIZE];
extern uint32_t hash;
extern uint32_t hold_hash;

void init_zobrist();
void compute_hash();
