#include "position/zobrist.h"

#include "position/board.h"
#include "position/holdings.h"

uint32_t zobrist[PIECE_CODES][BOARD_SIZE];
uint32_t hash = HASH_START;
uint32_t hold_hash = HOLD_HASH_START;

namespace {

// MT19937 with the linear-congruential seeding of its original publication.
constexpr int MT_N = 624;
constexpr int MT_M = 397;
uint32_t mt[MT_N];
int mt_next;       // read position
int mt_left = -1;  // words left; -1 means never seeded

uint32_t temper(uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t reload_mt() {
    if (mt_left < -1) seed_mt(4357u);
    for (int k = 0; k < MT_N; k++) {
        uint32_t next = mt[(k + 1) % MT_N];
        uint32_t y = (mt[k] & 0x80000000u) | (next & 0x7fffffffu);
        mt[k] = mt[(k + MT_M) % MT_N] ^ (y >> 1) ^ ((next & 1u) ? 0x9908b0dfu : 0u);
    }
    mt_left = MT_N - 1;
    mt_next = 1;
    return temper(mt[0]);
}

}  // namespace

void seed_mt(uint32_t seed) {
    uint32_t x = seed | 1u;
    mt[0] = x;
    for (int j = 1; j < MT_N; j++) {
        x *= 69069u;
        mt[j] = x;
    }
    mt_left = 0;
}

uint32_t random_mt() {
    if (--mt_left < 0) return reload_mt();
    return temper(mt[mt_next++]);
}

void init_zobrist() {
    seed_mt(31657u);
    for (int p = 0; p < PIECE_CODES; p++)
        for (int s = 0; s < BOARD_SIZE; s++) zobrist[p][s] = random_mt();
    hash = HASH_START;
}

void compute_hash() {
    hash = HASH_START;
    for (int s = 0; s < BOARD_SIZE; s++)
        if (board[s] != FRAME && board[s] != EMPTY) hash ^= zobrist[board[s]][s];
    hold_hash = hands_key();
}

int is_draw() {
    const int c = game_ply + ply - 1;
    const int g = game_ply;
    const int f = fifty;
    if (c >= HASH_HISTORY_SIZE) return 0;
    if (f >= 4) {
        int low = g > c - f ? g : c - f;
        if (low < 0) low = 0;
        for (int i = c - 2; i >= low; i -= 2)
            if (hash_history[i] == hash) return 1;
    }
    if (f >= 6) {
        int low = c - f < 0 ? 0 : c - f;
        int count = 0;
        for (int i = g - 1 - (ply % 2); i >= low; i -= 2)
            if (hash_history[i] == hash && ++count == 2) return 1;
    }
    return 0;
}
