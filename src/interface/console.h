// What the console offers a person beyond the protocol: moves in standard
// notation, the reason a typed move is refused, and the game state below
// the board diagram.
#pragma once

#include <cstddef>
#include <cstdio>

#include "position/types.h"

constexpr int REASON_SIZE = 96;

// 1 when the text has the shape of a move in standard notation rather than
// of a word: a square, optionally a piece letter, origin file, rank or
// square, 'x', '=' and a promotion letter (Nf3, exd5, e8=Q, Ng1f3, R1e2), or
// castling (O-O, 0-0-0, o-o); check and annotation marks may follow.
// Drops (N@f3) have the coordinate shape and are not tested here.
int looks_like_san(const char* text);

// Matches the text as standard notation against the legal moves of the
// rule set (in losers the captures only, while one is legal): 1 with *m set,
// 0 when no move fits, -1 when several do. Leaves the position unchanged.
int match_san_input(const char* text, Move* m);

// Why a move-shaped text that matched no legal move is refused ("no piece
// on e3", "leaves the king in check", "no knight in hand", ...); an empty
// reason when there is no cheap one. Leaves the position unchanged.
void explain_illegal_move(const char* text, char* reason, size_t size);

// The lines printed below the console diagram: the side to move and the
// move number (counted from the start of the game record), and in
// crazyhouse and bughouse the pieces in hand.
void print_game_state(FILE* out);
