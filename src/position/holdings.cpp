#include "position/holdings.h"

int holding[2][16];
int white_hand_material, black_hand_material;
int hand_value[13] = {0, 100, -100, 210, -210, 0, 0, 250, -250, 450, -450, 230, -230};
const int flip_piece[13] = {0, 2, 1, 4, 3, 0, 0, 8, 7, 10, 9, 12, 11};
const int pawn_of_captor[13] = {0, 2, 1, 2, 1, 0, 0, 2, 1, 2, 1, 2, 1};
char holding_text[HOLDING_TEXT_SIZE];
int no_trade_retry;

void add_holding(int, int) {}
void remove_holding(int, int) {}
void take_from_holding(int, int) {}
void return_to_holding(int, int) {}
void parse_holding(const char*) {}
