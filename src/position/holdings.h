// Crazyhouse and bughouse hands.
#pragma once

#include <array>
#include <cstdint>

#include "position/board.h"
#include "position/checks.h"
#include "position/variants.h"
#include "position/zobrist.h"

extern int holding[2][16];  // [0] white hand by white codes, [1] black hand by black codes
extern int white_hand_material, black_hand_material;
// What a piece in hand is worth, by code (black codes negative); partner
// tells change it from its standard contents.
constexpr std::array<int, 13> hand_value_default = {0, 100, -100, 210, -210, 0, 0, 250, -250, 450, -450, 230, -230};
extern std::array<int, 13> hand_value;
extern const int flip_piece[13];
extern const int pawn_of_captor[13];

constexpr int HOLDING_TEXT_SIZE = 201;
// Most pieces of one kind a hand can hold; keeps hand keys inside the key table.
constexpr int MAX_HELD = 32;
extern char holding_text[HOLDING_TEXT_SIZE];  // last "holding" text (bughouse)
extern int no_trade_retry;

// The piece a capture puts in the captor's hand: the captured piece in the
// captor's colour, or a pawn of the captor's colour when it had been promoted.
inline int hand_piece_of_capture(int captured, int was_promoted) {
    return was_promoted ? pawn_of_captor[captured] : flip_piece[captured];
}

// The key of the hands as they stand (HOLD_HASH_START when both are empty).
uint32_t hands_key();

// p is the piece code as held; c the owner (0 white, 1 black). Inline: they
// run inside make/unmake.
// A captured piece enters the captor's hand (and the key, where the hands are part of the position).
inline void add_holding(int p, int c) {
    if (rules().hand_in_key) hold_hash ^= zobrist[p][++holding[c][p]];
    material += piece_value[p];
    (c ? black_hand_material : white_hand_material) += hand_value[p];
}
inline void remove_holding(int p, int c) {
    KOLVO_CHECK(!rules().hand_in_key || holding[c][p] > 0);
    if (rules().hand_in_key) hold_hash ^= zobrist[p][holding[c][p]--];
    material -= piece_value[p];
    (c ? black_hand_material : white_hand_material) -= hand_value[p];
}
// A piece leaves the hand by a drop, and its reverse.
inline void take_from_holding(int p, int c) {
    KOLVO_CHECK(holding[c][p] > 0);
    hold_hash ^= zobrist[p][holding[c][p]--];
    (c ? black_hand_material : white_hand_material) -= hand_value[p];
    material -= piece_value[p];
}
inline void return_to_holding(int p, int c) {
    hold_hash ^= zobrist[p][++holding[c][p]];
    (c ? black_hand_material : white_hand_material) += hand_value[p];
    material += piece_value[p];
}

// Sets both hands from text such as "[PNq] [bb]"; a stray character ends
// the parse with what was read so far. Callers reset the evaluation cache.
void parse_holding(const char* text);
