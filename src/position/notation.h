// Move text: the coordinate and SAN writers, and reading a move from text
// (coordinates and standard notation, with the reason for a refusal).
#pragma once

#include <cstddef>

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

// ---- reading a move ----

// Room for the reason a move is refused.
constexpr int REASON_SIZE = 96;

// 1 when the text has the shape of a move in standard notation rather than
// of a word: a square, optionally a piece letter, origin file, rank or
// square, 'x', '=' and a promotion letter (Nf3, exd5, e8=Q, Ng1f3, R1e2), or
// castling (O-O, 0-0-0, o-o); check and annotation marks may follow. Text
// after the move (Bc44) still has the shape: it is refused with its reason.
// Drops (N@f3) have the coordinate shape and are not tested here.
int looks_like_san(const char* text);

// Matches the text as standard notation against the legal moves of the
// rule set (in losers the captures only, while one is legal): 1 with *m set,
// 0 when no move fits, -1 when several do. Leaves the position unchanged.
int match_san_input(const char* text, Move* m);

// The index in list of the one legal move that the SAN text describes
// (check and annotation marks, 0-0 for castling and other writers'
// disambiguation accepted; nothing else after the move); -1 when none fits,
// -2 when several do. checked: whether the side to move is in check.
int find_san_move(const char* text, const Move* list, int count, int checked);

// 1 when the text (an EPD operand, say) names m, a legal move of the side to
// move: its coordinates, or standard notation as find_san_move reads it (a
// pawn letter, and check and annotation marks, allowed). Leaves the
// position unchanged.
int text_names_move(const char* text, const Move& m);

// Why a move-shaped text that matched no legal move is refused ("no piece
// on e3", "leaves the king in check", "no knight in hand", ...); an empty
// reason when there is no cheap one. With san 0 the text is read as
// coordinates only. Leaves the position unchanged.
void explain_illegal_move(const char* text, char* reason, size_t size, int san = 1);

// 1 when the text has the shape of a move: coordinates, or with san set
// also standard notation.
int looks_like_move(const char* text, int san);

enum MoveReading { MOVE_REFUSED = 0, MOVE_IN_COORDINATES = 1, MOVE_IN_SAN = 2 };
// Reads a move of the side to move from text: coordinates, and with san set
// also standard notation (N1d2, exd5, O-O). A legal move is copied to *m and
// the notation it was read in returned; otherwise MOVE_REFUSED, with the
// reason in reason (size bytes; empty when none is known). Leaves the
// position unchanged.
MoveReading read_move(const char* text, int san, Move* m, char* reason, size_t size);
