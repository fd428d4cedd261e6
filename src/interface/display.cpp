// stub: replaced by the board diagram
#include "interface/display.h"

void display_board(FILE*, int) {}
void edit_place_piece(int, char, char, char) {}
