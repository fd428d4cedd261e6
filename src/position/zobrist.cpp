// stub: replaced by the key generator
#include "position/zobrist.h"

#include "position/board.h"

uint32_t zobrist[PIECE_CODES][BOARD_SIZE];
uint32_t hash = 0xdeadbeefu;
uint32_t hold_hash = 0xc0ffee00u;

void init_zobrist() {}

void compute_hash() {
    hash = 0xdeadbeefu;
    for (int s = A1; s <= H8; s++)
        if (board[s] != FRAME && board[s] != EMPTY) hash ^= zobrist[board[s]][s];
    hold_hash = 0xc0ffee00u;
}
