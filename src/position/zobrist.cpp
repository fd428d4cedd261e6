/*
 * Fills the random key table, computes the placement and hand keys from scratch, and detects
 * repetitions by comparing keys stored per game ply. init_zobrist has to run before compute_hash,
 * because with a zero table all placements would share one key. Claims also compare the hands and
 * castling rights kept by record_claim_state, while the search's draw test compares placement keys
 * alone.
 */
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
    // random_mt decrements before calling, so a generator never seeded arrives with -2, and one
    // just seeded, left at 0, arrives with -1.
    if (mt_left < -1) seed_mt(4357u);
    for (int k = 0; k < MT_N; k++) {
        uint32_t next = mt[(k + 1) % MT_N];
        uint32_t y = (mt[k] & 0x80000000u) | (next & 0x7fffffffu);
        mt[k] = mt[(k + MT_M) % MT_N] ^ (y >> 1) ^ ((next & 1u) ? 0x9908b0dfu : 0u);
    }
    mt_left = MT_N - 1;
    // Word 0 is returned by this call, so reading goes on at word 1 with 623 left.
    mt_next = 1;
    return temper(mt[0]);
}

}  // namespace

void seed_mt(uint32_t seed) {
    // Forcing the seed odd keeps every word odd, and so nonzero, since the multiplier is odd too.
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
    // The fixed seed gives the same keys in every run.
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

namespace {

struct ClaimState {
    uint32_t hands;
    int castling;
};
ClaimState claim_history[MAX_GAME_PLY];

// Bit per castling still possible: king and rook on their squares, unmoved.
int castling_rights() {
    constexpr int E1 = square_of(5, 1), A1 = square_of(1, 1), H1 = square_of(8, 1);
    constexpr int E8 = square_of(5, 8), A8 = square_of(1, 8), H8 = square_of(8, 8);
    const bool wk = board[E1] == WKING && moved[E1] == 0, bk = board[E8] == BKING && moved[E8] == 0;
    return (wk && board[H1] == WROOK && moved[H1] == 0 ? 1 : 0) | (wk && board[A1] == WROOK && moved[A1] == 0 ? 2 : 0) |
           (bk && board[H8] == BROOK && moved[H8] == 0 ? 4 : 0) | (bk && board[A8] == BROOK && moved[A8] == 0 ? 8 : 0);
}

}  // namespace

void record_claim_state(int game_index) {
    if (game_index < 0 || game_index >= MAX_GAME_PLY) return;
    claim_history[game_index] = {hold_hash, castling_rights()};
}

int claimable_repetition() {
    const int g = game_ply;
    if (g >= MAX_GAME_PLY || fifty < 6) return 0;
    const int low = g - fifty < 0 ? 0 : g - fifty;
    const int castling = castling_rights();
    // Two earlier matches plus the present position make three.
    int count = 0;
    for (int i = g - 2; i >= low; i -= 2)
        if (hash_history[i] == hash && claim_history[i].hands == hold_hash && claim_history[i].castling == castling &&
            ++count == 2)
            return 1;
    return 0;
}

int is_draw() {
    // Index of the current position in hash_history; at the root, ply 1, it equals game_ply.
    const int c = game_ply + ply - 1;
    const int g = game_ply;
    const int f = fifty;
    if (c >= HASH_HISTORY_SIZE) return 0;
    if (f >= 4) {
        // From the root onwards a single earlier occurrence is enough.
        int low = g > c - f ? g : c - f;
        if (low < 0) low = 0;
        for (int i = c - 2; i >= low; i -= 2)
            if (hash_history[i] == hash) return 1;
    }
    if (f >= 6) {
        int low = c - f < 0 ? 0 : c - f;
        int count = 0;
        // Before the root two occurrences are needed. The start has the parity of c, so the same
        // side is to move: at ply 2, c is g + 1 and the walk starts at g - 1.
        for (int i = g - 1 - (ply % 2); i >= low; i -= 2)
            if (hash_history[i] == hash && ++count == 2) return 1;
    }
    return 0;
}
