#include "position/makemove.h"

void make_move(const Move*, int) {}
void unmake_move(const Move*, int) {}
int check_legal(const Move*, int, int) { return 1; }
