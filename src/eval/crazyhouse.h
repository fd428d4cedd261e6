// Crazyhouse and bughouse evaluation.
#pragma once

#include <cstdint>

#include "eval/evalcommon.h"

// Switches and scale factor, set by the configuration file, and the
// switches' defaults (its table takes them from here).
extern int zh_hand_scaling;   // scale square tables by the material in hand
extern int zh_king_patterns;  // king-safety patterns
extern int zh_king_zone;      // attacked squares around the kings
constexpr int DEFAULT_ZH_HAND_SCALING = 1;
constexpr int DEFAULT_ZH_KING_PATTERNS = 1;
constexpr int DEFAULT_ZH_KING_ZONE = 0;
extern float zh_scale;        // applied to the configured tables below
extern int rc_loaded;         // the configuration file was read

// Configured tables, applied by init_zh_tables when rc_loaded is set.
// Tropism rows in the file's order: pawn, bishop, knight, rook, queen;
// values for king distances 1..7.
extern int rc_zh_tropism[5][7];
extern int rc_king_zone_penalty[15][9];

// Tropism kinds.
enum : int { ZH_PAWN = 0, ZH_KNIGHT = 1, ZH_BISHOP = 2, ZH_ROOK = 3, ZH_QUEEN = 4 };

// By king distance; entries 0 and 8 are never used.
extern int zh_tropism[5][9];
// Per kind, tropism of a piece on [a] towards a king on [b], low 8 bits.
extern uint8_t zh_tropism_map[5][BOARD_SIZE][BOARD_SIZE];
// [opponent's hand in pawns 0..14][attacked squares around the king 0..8]
extern int king_zone_penalty[15][9];

// Built-in tables.
inline constexpr int KING_ZONE_DEFAULT[15][9] = {
    {  -5,    5,   10,   15,   50,   80,  150,  150,  150},  // 0
    {  -5,   15,   20,   25,   70,  150,  200,  200,  200},  // 1
    {  -5,   15,   30,   30,  100,  200,  300,  300,  300},  // 2
    { -10,   20,   40,   40,  100,  200,  300,  300,  400},  // 3
    { -10,   30,   50,   80,  150,  300,  400,  400,  500},  // 4
    { -10,   35,   60,  100,  200,  250,  400,  400,  500},  // 5
    { -10,   40,   70,  110,  210,  300,  500,  500,  600},  // 6
    { -10,   45,   75,  125,  215,  300,  500,  600,  700},  // 7
    { -10,   60,   90,  130,  240,  350,  500,  600,  700},  // 8
    { -15,   60,   95,  145,  260,  350,  500,  600,  700},  // 9
    { -15,   60,  100,  150,  270,  350,  500,  600,  700},  // 10
    { -15,   60,  110,  160,  280,  400,  600,  700,  800},  // 11
    { -20,   70,  115,  165,  290,  400,  600,  700,  800},  // 12
    { -20,   80,  120,  170,  300,  450,  700,  800,  900},  // 13
    { -20,   80,  125,  175,  310,  450,  700,  800,  900},  // 14
};
inline constexpr int ZH_TROPISM_DEFAULT[5][7] = {
    { 40,  20,  10,   3,   1,   1,   0},  // pawn
    { 50,  70,  35,  10,   2,   1,   0},  // knight
    { 50,  25,  15,   5,   2,   2,   2},  // bishop
    { 50,  40,  15,   5,   1,   1,   0},  // rook
    {100,  60,  20,   5,   2,   0,   0},  // queen
};

// Square tables, rank 8 first.
inline constexpr int ZH_WPAWN_GRID[64] = {
       0,    0,    0,    0,    0,    0,    0,    0,  // 8
      25,   30,   30,   35,   35,   35,   30,   25,  // 7
      12,   18,   18,   27,   27,   18,   18,   18,  // 6
       0,    0,   10,   20,   20,   10,    5,    5,  // 5
       0,    0,    0,   14,   14,    0,    0,    0,  // 4
       0,    0,    0,    7,    7,    5,    5,    0,  // 3
      25,   25,   35,    5,    5,   50,   45,   30,  // 2
       0,    0,    0,    0,    0,    0,    0,    0,  // 1
};

inline constexpr int ZH_BPAWN_GRID[64] = {
       0,    0,    0,    0,    0,    0,    0,    0,  // 8
      25,   25,   35,    5,    5,   50,   45,   30,  // 7
       0,    0,    0,    7,    7,    5,    5,    0,  // 6
       0,    0,    0,   14,   14,    0,    0,    0,  // 5
       0,    0,   10,   20,   20,   10,    5,    5,  // 4
      12,   18,   18,   27,   27,   18,   18,   18,  // 3
      30,   30,   30,   35,   35,   35,   30,   25,  // 2
       0,    0,    0,    0,    0,    0,    0,    0,  // 1
};

inline constexpr int ZH_WKNIGHT_GRID[64] = {
     -20,  -10,  -10,  -10,  -10,  -10,  -10,  -20,  // 8
     -10,   15,   25,   25,   25,   25,   15,  -10,  // 7
     -10,   15,   25,   35,   35,   35,   15,  -10,  // 6
     -10,   10,   25,   20,   25,   25,   10,  -10,  // 5
     -10,    0,   20,   20,   20,   20,    0,  -10,  // 4
     -10,    0,   15,   15,   15,   15,    0,  -10,  // 3
     -10,    0,    0,    3,    3,    0,    0,  -10,  // 2
     -20,  -35,  -10,  -10,  -10,  -10,  -35,  -20,  // 1
};

inline constexpr int ZH_BISHOP_GRID[64] = {
      -5,   -5,  -10,   -5,   -5,  -10,   -5,   -5,  // 8
      -5,   10,    5,   10,   10,    5,   10,   -5,  // 7
      -5,    5,    6,   15,   15,    6,    5,   -5,  // 6
      -5,    3,   15,   10,   10,   15,    3,   -5,  // 5
      -5,    3,   15,   10,   10,   15,    3,   -5,  // 4
      -5,    5,    6,   15,   15,    6,    5,   -5,  // 3
      -5,   10,    5,   10,   10,    5,   10,   -5,  // 2
      -5,   -5,  -10,   -5,   -5,  -10,   -5,   -5,  // 1
};

inline constexpr int ZH_WROOK_GRID[64] = {
      10,   15,   20,   25,   25,   20,   15,   10,  // 8
       0,   10,   15,   20,   20,   15,   10,    0,  // 7
     -20,  -20,  -20,  -20,  -20,  -20,  -20,  -20,  // 6
     -20,  -20,  -20,  -30,  -30,  -20,  -20,  -20,  // 5
     -20,  -20,  -20,  -20,  -20,  -20,  -20,  -20,  // 4
     -15,  -15,  -15,  -10,  -10,  -15,  -15,  -15,  // 3
       0,    0,    0,    7,   10,    0,    0,    0,  // 2
       2,    2,    2,    2,    2,    2,    2,    2,  // 1
};

inline constexpr int ZH_WQUEEN_GRID[64] = {
       5,    5,    5,   10,   10,    5,    5,    5,  // 8
       0,    0,    3,    3,    3,    3,    3,    0,  // 7
     -30,  -30,  -30,  -30,  -30,  -30,  -30,  -30,  // 6
     -60,  -40,  -40,  -60,  -60,  -40,  -40,  -60,  // 5
     -40,  -40,  -40,  -40,  -40,  -40,  -40,  -40,  // 4
     -15,  -15,  -15,  -10,  -10,  -15,  -15,  -15,  // 3
       0,    0,    0,    7,   10,    5,    0,    0,  // 2
       0,    0,    0,    5,    0,    0,    0,    0,  // 1
};

inline constexpr int ZH_WKING_GRID[64] = {
    -500, -500, -500, -500, -500, -500, -500, -500,  // 8
    -500, -500, -500, -500, -500, -500, -500, -500,  // 7
    -500, -500, -500, -500, -500, -500, -500, -500,  // 6
    -450, -450, -450, -450, -450, -450, -450, -450,  // 5
    -400, -400, -400, -350, -350, -400, -400, -400,  // 4
    -350, -300, -300, -250, -250, -300, -300, -350,  // 3
    -250, -200, -150, -100, -100, -150, -200, -250,  // 2
    -100,    7,    4,    0,   10,    4,    7, -100,  // 1
};

inline constexpr SquareTable ZH_WPAWN_PST = from_grid(ZH_WPAWN_GRID);
// Not quite the mirror of white's: a2 differs.
inline constexpr SquareTable ZH_BPAWN_PST = from_grid(ZH_BPAWN_GRID);
inline constexpr SquareTable ZH_WKNIGHT_PST = from_grid(ZH_WKNIGHT_GRID);
inline constexpr SquareTable ZH_BKNIGHT_PST = mirror_grid(ZH_WKNIGHT_GRID);
inline constexpr SquareTable ZH_BISHOP_PST = from_grid(ZH_BISHOP_GRID);
inline constexpr SquareTable ZH_WROOK_PST = from_grid(ZH_WROOK_GRID);
inline constexpr SquareTable ZH_BROOK_PST = mirror_grid(ZH_WROOK_GRID);
inline constexpr SquareTable ZH_WQUEEN_PST = from_grid(ZH_WQUEEN_GRID);
inline constexpr SquareTable ZH_BQUEEN_PST = mirror_grid(ZH_WQUEEN_GRID);
inline constexpr SquareTable ZH_WKING_PST = from_grid(ZH_WKING_GRID);
inline constexpr SquareTable ZH_BKING_PST = mirror_grid(ZH_WKING_GRID);

// Applies the configured tables (when rc_loaded) and fills zh_tropism_map.
void init_zh_tables();

// Through the cache, for the side to move.
int zh_eval();
// The white-relative score without the cache.
int zh_score();
