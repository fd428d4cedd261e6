// Lines through the squares of the board.
#pragma once

#include <cstdint>

#include "position/types.h"

// The eight lines through a square, diagonals first: indexes 0..3 are the
// diagonals, 4..7 the ranks and files.
constexpr int LINE_DIRS[8] = {DIAGONAL_DIRS[0], DIAGONAL_DIRS[1], DIAGONAL_DIRS[2], DIAGONAL_DIRS[3],
                              ORTHOGONAL_DIRS[0], ORTHOGONAL_DIRS[1], ORTHOGONAL_DIRS[2], ORTHOGONAL_DIRS[3]};
constexpr int FIRST_STRAIGHT_LINE = 4;

constexpr int line_index(int d) {
    int i = 0;
    while (LINE_DIRS[i] != d) i++;
    return i;
}

// LINE_TO.v[a][b]: the line from board square a towards board square b, as
// 1 + its index in LINE_DIRS, 0 when they share none (or either is off the
// board). A square shares every line with itself; it gets the rank towards
// h, which a walk from it to itself never reaches.
struct LineTable {
    uint8_t v[BOARD_SIZE][BOARD_SIZE];
};

constexpr LineTable make_line_table() {
    LineTable t{};
    for (int a = A1; a <= H8; a++)
        for (int b = A1; b <= H8; b++) {
            const int fa = a % 12 - 1, ra = a / 12 - 1, fb = b % 12 - 1, rb = b / 12 - 1;
            if (fa < 1 || fa > 8 || fb < 1 || fb > 8) continue;
            int d = 0;
            if (ra == rb) d = b < a ? -1 : 1;
            else if (fa == fb) d = b < a ? -12 : 12;
            else if (fa - ra == fb - rb) d = b < a ? -13 : 13;
            else if (fa + ra == fb + rb) d = b < a ? -11 : 11;
            if (d) t.v[a][b] = static_cast<uint8_t>(1 + line_index(d));
        }
    return t;
}

inline constexpr LineTable LINE_TO = make_line_table();
static_assert(LINE_TO.v[E1][E8] == 1 + line_index(12) && LINE_TO.v[H8][A1] == 1 + line_index(-13) &&
              LINE_TO.v[A8][H1] == 1 + line_index(-11) && LINE_TO.v[E4][E4] == 1 + line_index(1) &&
              LINE_TO.v[A1][B3] == 0 && LINE_TO.v[A1][A1 - 1] == 0);
