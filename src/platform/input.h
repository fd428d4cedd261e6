// Non-blocking test of pending input.
#pragma once

#include <cstdio>

// 1 when a character (or end of input) can be read from in without
// blocking: either the stream still holds read-ahead or pushed-back
// characters, or its descriptor is readable (pipe, file or terminal).
int input_waiting(FILE* in);
// The same, waiting up to ms milliseconds for it.
int input_wait(FILE* in, int ms);

constexpr int LINE_SIZE = 256;

// Reads one line (without its newline) into buf, keeping at most size - 1
// characters; the rest of a longer line is consumed and dropped. Returns 0
// at end of input when nothing was read, 1 otherwise.
int read_line(FILE* in, char* buf, int size);

// 1 when in is a terminal (a person typing), 0 for a pipe or a file.
int input_is_terminal(FILE* in);

// Lines read from standard input ahead of the command loop (by the input
// poll during a search), kept in order until the loop takes them. At most
// HELD_LINES are held; each is cut to LINE_SIZE - 1 characters.
constexpr int HELD_LINES = 128;
// Appends text after the held lines; 0 (nothing held) when all places are taken.
int hold_line_last(const char* text);
// Copies the first held line into buf (LINE_SIZE characters) and releases
// it; 0 when none is held.
int take_first_held_line(char* buf);
int held_line_count();
// The i-th held line, 0 being the first; i < held_line_count().
const char* held_line_at(int i);
