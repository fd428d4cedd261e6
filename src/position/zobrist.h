// Zobrist keys of the position and the holdings, and the repetition test.
#pragma once

#include <cstdint>

#include "position/types.h"

extern uint32_t zobrist[PIECE_CODES][BOARD_SIZE];
extern uint32_t hash;
extern uint32_t hold_hash;

constexpr uint32_t HASH_START = 0xdeadbeefu;
constexpr uint32_t HOLD_HASH_START = 0xc0ffee00u;

void seed_mt(uint32_t seed);
uint32_t random_mt();
void init_zobrist();
void compute_hash();
// 1 when the current position repeats (see hash_history).
int is_draw();
