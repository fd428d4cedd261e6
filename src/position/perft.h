// Move-path counting.
#pragma once

#include <cstdint>

extern int64_t perft_nodes;
constexpr int MAX_PERFT_DEPTH = 20;

// Adds the number of legal move paths of the given depth to perft_nodes.
// Returns 0 (counting nothing) for a depth below 0 or above MAX_PERFT_DEPTH
// or one that would overrun the ply stack, else 1.
int perft(int depth);
