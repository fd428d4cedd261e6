// Suicide (giveaway) evaluation.
#pragma once

#include "eval/evalcommon.h"

// One square table for every piece of both colours (kings use half).
inline constexpr int SUICIDE_GRID[64] = {
     -20,  -10,  -10,  -10,  -10,  -10,  -10,  -20,  // 8
     -10,    0,    3,    5,    5,    3,    0,  -10,  // 7
     -10,    2,   15,   15,   15,   15,    2,  -10,  // 6
     -10,    7,   15,   25,   25,   15,    7,  -10,  // 5
     -10,    7,   15,   25,   25,   15,    7,  -10,  // 4
     -10,    2,   15,   15,   15,   15,    2,  -10,  // 3
     -10,    0,    3,    5,    5,    3,    0,  -10,  // 2
     -20,  -10,  -10,  -10,  -10,  -10,  -10,  -20,  // 1
};

inline constexpr SquareTable SUICIDE_PST = from_grid(SUICIDE_GRID);

constexpr SquareTable square_colours() {
    SquareTable t{};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) t.v[square_of(f, r)] = (f + r) % 2 == 0;
    return t;
}
// 1 on dark squares (a1, c1, ..., b2, ...), 0 on light ones.
inline constexpr SquareTable SQUARE_COLOUR = square_colours();

// Opposite-coloured bishops pull the score towards zero: pieces_left / 32
// of it, truncated toward zero.
int opposite_bishop_scale(int score, int pieces_left);

// Through the cache, for the side to move.
int suicide_eval();
// The white-relative score without the cache.
int suicide_score();
