#include "position/perft.h"

int64_t perft_nodes;

int perft(int) { return 0; }
