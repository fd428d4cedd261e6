// Thinking output: thinking lines, the short fail-high/fail-low lines and
// the principal variation as text.
#pragma once

#include "position/types.h"

// Thinking output switch ("post", "nopost").
extern int post_thinking;

void print_pv_line(int score);
// The root move is made on the board when these are called.
void print_fail_high_hint(int score, Move* move);
void print_fail_high(int score, Move* move);
void print_fail_low(int score, Move* move);
// Fills pv_text with the principal variation and its table continuation.
void pv_to_text();
// Appends at most n - 1 transposition-table moves to text.
void append_tt_line(int n, char* text);
