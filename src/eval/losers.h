// Losers evaluation.
#pragma once

#include "eval/evalcommon.h"

// One square table for every piece of both colours.
inline constexpr int LOSERS_GRID[64] = {
     -20,  -15,  -15,  -15,  -15,  -15,  -15,  -20,  // 8
     -15,    0,    3,    5,    5,    3,    0,  -15,  // 7
     -15,    0,   15,   15,   15,   15,    0,  -15,  // 6
     -15,    0,   15,   30,   30,   15,    0,  -15,  // 5
     -15,    0,   15,   30,   30,   15,    0,  -15,  // 4
     -15,    0,   15,   15,   15,   15,    0,  -15,  // 3
     -15,    0,    3,    5,    5,    3,    0,  -15,  // 2
     -20,  -15,  -15,  -15,  -15,  -15,  -15,  -20,  // 1
};

inline constexpr SquareTable LOSERS_PST = from_grid(LOSERS_GRID);

// Through the cache, for the side to move.
int losers_eval();
// The white-relative score without the cache.
int losers_score();
