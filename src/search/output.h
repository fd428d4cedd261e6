// Thinking output, handed to the reporter (search/report.h), and the
// principal variation as text.
#pragma once

#include <cstddef>

#include "position/types.h"
#include "search/search.h"

// Thinking output switch ("post", "nopost").
extern int post_thinking;

void print_pv_line(int score);
// The thinking line of the k-th best root move (k from 1) of an iteration
// that reports several: the variation in pv_table row 1.
void print_line_of_many(int k, int score);
// The root move is made on the board when these are called.
void print_fail_high_hint(int score, Move* move);
void print_fail_high(int score, Move* move);
void print_fail_low(int score, Move* move);
// Lengthens the variation in pv_table row 1 (up to max_len, in pv_len form)
// by the moves the transposition table holds after it.
void extend_pv_from_table(int max_len);
// Room for a move in standard notation.
constexpr int SAN_SIZE = 32;
// Room for variation_text: every move of the longest variation, then a
// continuation of PV_TEXT_SIZE.
constexpr size_t VARIATION_TEXT_SIZE = MAX_PLY * SAN_SIZE + PV_TEXT_SIZE;
// The variation of pv_table row 1 in standard notation, each move followed
// by a blank, then the table's continuation ("<Nf3> "); its first move may
// be made on the board. text holds VARIATION_TEXT_SIZE characters.
void variation_text(char* text);
// The standard notation of a move made on the board (san: SAN_SIZE).
void made_move_san(char* san, Move* move);
// Fills pv_text with the principal variation and its table continuation.
void pv_to_text();
// Appends at most n - 1 transposition-table moves to text.
void append_tt_line(int n, char* text);
