/*
 * Keeps the pieces held in hand as counts by owner and piece code, with a key that follows them.
 * The n-th piece of code p contributes zobrist[p][n], so changing a count by one toggles a single
 * term of hold_hash. parse_holding refills both hands from text; hands_key derives the key afresh
 * from the counts.
 */
#include "position/holdings.h"

#include <cstdio>

#include "position/board.h"
#include "position/variants.h"
#include "position/zobrist.h"

int holding[2][16];
int white_hand_material, black_hand_material;
std::array<int, 13> hand_value = hand_value_default;
const int flip_piece[13] = {0, 2, 1, 4, 3, 0, 0, 8, 7, 10, 9, 12, 11};
const int pawn_of_captor[13] = {0, 2, 1, 2, 1, 0, 0, 2, 1, 2, 1, 2, 1};
char holding_text[HOLDING_TEXT_SIZE];
int no_trade_retry;

namespace {

// Hand letter to the white piece code, 0 for any other character.
int held_kind(char ch) {
    switch (ch) {
        case 'P': case 'p': return WPAWN;
        case 'N': case 'n': return WKNIGHT;
        case 'B': case 'b': return WBISHOP;
        case 'R': case 'r': return WROOK;
        case 'Q': case 'q': return WQUEEN;
        default: return 0;
    }
}

void assume_partner_pieces() {
    const int c = computer_side == WHITE ? 1 : 0;  // the engine's opponent
    const int order_black[5] = {BPAWN, BBISHOP, BKNIGHT, BROOK, BQUEEN};
    const int order_white[5] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN};
    const int* order = c ? order_black : order_white;
    for (int k = 0; k < 5; k++) {
        int p = order[k];
        if (holding[c][p] == 0) {
            // Just a count of 0 is raised here, so the one key term to add is that of the first
            // piece.
            holding[c][p] = 1;
            hold_hash ^= zobrist[p][1];
        }
    }
}

}  // namespace

uint32_t hands_key() {
    uint32_t key = HOLD_HASH_START;
    for (int c = 0; c < 2; c++)
        for (int p = WPAWN + c; p <= WBISHOP + c; p += 2)
            for (int k = 1; k <= holding[c][p] && k < BOARD_SIZE; k++) key ^= zobrist[p][k];
    return key;
}

void parse_holding(const char* text) {
    for (auto& row : holding)
        for (int& n : row) n = 0;
    hold_hash = HOLD_HASH_START;
    white_hand_material = black_hand_material = 0;

    const char* s = text;
    for (int c = 0; c < 2; c++) {
        while (*s && *s != '[') s++;
        if (!*s) return;
        s++;
        for (; *s != ']'; s++) {
            int kind = held_kind(*s);
            if (!kind) return;  // a stray character or the end of the text
            // The bracket decides the owner, not the letter case: 'P' in the second one gives 1 +
            // 1 = 2, a black pawn.
            int p = kind + c;
            if (holding[c][p] >= MAX_HELD) return;
            int k = ++holding[c][p];
            hold_hash ^= zobrist[p][k];
        }
        s++;
    }

    // Reached only after both brackets were read to their end, so text that stops early neither
    // replaces holding_text nor adds assumed pieces.
    if (rules().partner_board && !no_trade_retry) {
        std::snprintf(holding_text, sizeof holding_text, "%s", text);
        assume_partner_pieces();
    }
}
