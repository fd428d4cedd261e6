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
// The castling rights and hands of the game position game_ply, kept beside
// its key for repetition claims (call before the move from it is made).
void record_claim_state(int game_index);
// 1 when the game position (the search root, ply 1) stands for the third
// time with the same castling rights and hands: a repetition an interface
// accepts as a claim. is_draw() compares the placement only.
int claimable_repetition();
