// Move text: the coordinate and SAN writers, the move-shape test and the
// matching of an input line against the legal moves.
#pragma once

#include "position/types.h"

// Room for any text the writers produce ("exd8=Q+", "e7e8q", "illg").
constexpr int MOVE_TEXT_SIZE = 16;

// Coordinate text of m (e2e4, e7e8q, P@e4, castling as the king's move).
// Does not look at the board. buffer holds MOVE_TEXT_SIZE characters.
void move_to_coord(char* buffer, const Move& m);
// SAN of m in the current position, where m is not yet made; "illg" when m
// is not a legal move there. The position is left unchanged.
void move_to_san(char* buffer, const Move& m);
// 1 when the line looks like a move: letter, digit or '@', letter, digit.
int is_move_text(const char* line);
// 1 when a legal move of the side to move has the line (any case, whole
// line) as its coordinate text; that move is then copied to *m. In losers
// only captures are candidates while a legal capture exists.
int match_move_text(const char* line, Move* m);
// Whole-string comparison folding only 'A'..'Z'; the difference of the first
// differing folded bytes, 0 when equal.
int compare_nocase(const char* a, const char* b);
