#include "position/movegen.h"

int captures;
int num_moves;
int kingcap;
int capture_found;

void gen_moves(Move*) { num_moves = 0; kingcap = 0; }
