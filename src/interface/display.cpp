// stub: replaced by the board diagram
#include "interface/display.h"

void display_board(int) {}
