// Normal chess evaluation, one member per game phase.
#pragma once

#include "eval/evalcommon.h"

// Square tables, rank 8 first.
inline constexpr int WPAWN_GRID[64] = {
       0,    0,    0,    0,    0,    0,    0,    0,  // 8
       5,   10,   15,   20,   20,   15,   10,    5,  // 7
       4,    8,   12,   16,   16,   12,    8,    4,  // 6
       3,    6,    9,   14,   14,    9,    6,    3,  // 5
       2,    4,    6,   12,   12,    6,    4,    2,  // 4
       1,    2,    3,   10,   10,    3,    2,    1,  // 3
       0,    0,    0,    0,    0,    0,    0,    0,  // 2
       0,    0,    0,    0,    0,    0,    0,    0,  // 1
};

// Both colours read this table without flipping it, so rank 8 must stay equal to rank 1, rank 7 to
// rank 2 and so on; otherwise equal knight placements would score differently for black.
inline constexpr int KNIGHT_GRID[64] = {
     -20,  -10,  -10,  -10,  -10,  -10,  -10,  -20,  // 8
     -10,    0,    0,    3,    3,    0,    0,  -10,  // 7
     -10,    0,    5,    5,    5,    5,    0,  -10,  // 6
     -10,    0,    5,   10,   10,    5,    0,  -10,  // 5
     -10,    0,    5,   10,   10,    5,    0,  -10,  // 4
     -10,    0,    5,    5,    5,    5,    0,  -10,  // 3
     -10,    0,    0,    3,    3,    0,    0,  -10,  // 2
     -20,  -10,  -10,  -10,  -10,  -10,  -10,  -20,  // 1
};

// Unflipped for black as well, so the same symmetry is needed. Diagonal mobility is added
// separately and counts double in the endgame.
inline constexpr int BISHOP_GRID[64] = {
      -2,   -2,   -2,   -2,   -2,   -2,   -2,   -2,  // 8
      -2,    8,    5,    5,    5,    5,    8,   -2,  // 7
      -2,    3,    3,    5,    5,    3,    3,   -2,  // 6
      -2,    2,    5,    4,    4,    5,    2,   -2,  // 5
      -2,    2,    5,    4,    4,    5,    2,   -2,  // 4
      -2,    3,    3,    5,    5,    3,    3,   -2,  // 3
      -2,    8,    5,    5,    5,    5,    8,   -2,  // 2
      -2,   -2,   -2,   -2,   -2,   -2,   -2,   -2,  // 1
};

// Read only in the opening and middlegame, on top of the castling terms.
inline constexpr int WKING_GRID[64] = {
     -55,  -55,  -89,  -89,  -89,  -89,  -55,  -55,  // 8
     -34,  -34,  -55,  -55,  -55,  -55,  -34,  -34,  // 7
     -21,  -21,  -34,  -34,  -34,  -34,  -21,  -21,  // 6
     -13,  -13,  -21,  -21,  -21,  -21,  -13,  -13,  // 5
      -8,   -8,  -13,  -13,  -13,  -13,   -8,   -8,  // 4
      -5,   -5,   -8,   -8,   -8,   -8,   -5,   -5,  // 3
      -3,   -5,   -6,   -6,   -6,   -6,   -5,   -3,  // 2
       2,   14,    0,    0,    0,    9,   14,    2,  // 1
};

inline constexpr int KING_END_GRID[64] = {
      -5,   -3,   -1,    0,    0,   -1,   -3,   -5,  // 8
      -3,   10,   10,   10,   10,   10,   10,   -3,  // 7
      -1,   10,   25,   25,   25,   25,   10,   -1,  // 6
       0,   10,   25,   30,   30,   25,   10,    0,  // 5
       0,   10,   25,   30,   30,   25,   10,    0,  // 4
      -1,   10,   25,   25,   25,   25,   10,   -1,  // 3
      -3,   10,   10,   10,   10,   10,   10,   -3,  // 2
      -5,   -3,   -1,    0,    0,   -1,   -3,   -5,  // 1
};

// A passed pawn counts its entry again through passed_mult: in the middlegame one on e6 gets 16,
// then 20 + 2 * 16, together 68 before the other terms.
inline constexpr SquareTable WPAWN_PST = from_grid(WPAWN_GRID);
inline constexpr SquareTable BPAWN_PST = mirror_grid(WPAWN_GRID);
inline constexpr SquareTable KNIGHT_PST = from_grid(KNIGHT_GRID);
inline constexpr SquareTable BISHOP_PST = from_grid(BISHOP_GRID);
inline constexpr SquareTable WKING_PST = from_grid(WKING_GRID);
inline constexpr SquareTable BKING_PST = mirror_grid(WKING_GRID);
// Added after a drawn pawnless ending is reset to 0, so such a position returns just the
// difference of the two king entries.
inline constexpr SquareTable KING_END_PST = from_grid(KING_END_GRID);

// King-distance bonuses; entries 0 and 8 are never reached.
inline constexpr int PAWN_TROPISM[9] = {9999, 15, 10, 7, 2, 0, 0, 0, 9999};
inline constexpr int KNIGHT_TROPISM[9] = {9999, 14, 9, 6, 1, 0, 0, 0, 9999};
// Opening only; middlegame bishops read ROOK_TROPISM, so at distance 2 the bonus goes from 7 to 6.
inline constexpr int BISHOP_TROPISM[9] = {9999, 12, 7, 5, 0, 0, 0, 0, 9999};
// Middlegame only, shared by rooks and bishops: retuning it for one moves the other.
inline constexpr int ROOK_TROPISM[9] = {9999, 10, 6, 4, 2, 0, 0, 0, 9999};
inline constexpr int QUEEN_TROPISM[9] = {9999, 16, 12, 7, 2, 0, 0, 0, 9999};

// Granted at most once. A lead in minor pieces must exceed the gap in rooks plus queens, which may
// be at most 2: with a gap of one, three minors against one earn it, two against one do not.
constexpr int IMBALANCE_BONUS = 120;
// Per passed pawn, and only if the opponent has no pieces besides king and pawns. A white pawn on
// e5 needs 3 steps; with the black king 4 from e8 it counts with white to move (3 < 4), not with
// black to move (3 < 3).
constexpr int UNSTOPPABLE_BONUS = 800;

// Evaluations through the cache, for the side to move.
int opening_eval();
int middlegame_eval();
int endgame_eval();

// The white-relative scores themselves, without the evaluation cache.
int opening_score();
int middlegame_score();
int endgame_score();
