// Thinking output: thinking lines, the short fail-high/fail-low lines and
// the principal variation as text.
#pragma once

#include "position/types.h"

// Thinking output switch ("post", "nopost").
extern int post_thinking;

void print_pv_line(int score);
// The thinking line of the k-th best root move (k from 1) of an iteration
// that reports several: the variation in pv_table row 1, as print_pv_line
// shows it; UCI names the line ("multipv k").
void print_line_of_many(int k, int score);
// The root move is made on the board when these are called.
void print_fail_high_hint(int score, Move* move);
void print_fail_high(int score, Move* move);
void print_fail_low(int score, Move* move);
// Lengthens the variation in pv_table row 1 (up to max_len, in pv_len form)
// by the moves the transposition table holds after it.
void extend_pv_from_table(int max_len);
// Fills pv_text with the principal variation and its table continuation.
void pv_to_text();
// Appends at most n - 1 transposition-table moves to text.
void append_tt_line(int n, char* text);
