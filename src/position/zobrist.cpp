#include "position/zobrist.h"

#include "position/board.h"

uint32_t zobrist[PIECE_CODES][BOARD_SIZE];
uint32_t hash = HASH_START;
uint32_t hold_hash = HOLD_HASH_START;

void seed_mt(uint32_t) {}
uint32_t random_mt() { return 0; }
void init_zobrist() {}

void compute_hash() {
    hash = HASH_START;
    for (int s = A1; s <= H8; s++)
        if (board[s] != FRAME && board[s] != EMPTY) hash ^= zobrist[board[s]][s];
    hold_hash = HOLD_HASH_START;
}

int is_draw() { return 0; }
