// Non-blocking test of pending input.
#pragma once

#include <cstdio>

// 1 when a character (or end of input) can be read from in without
// blocking: either the stream still holds read-ahead or pushed-back
// characters, or its descriptor is readable (pipe, file or terminal).
int input_waiting(FILE* in);

constexpr int LINE_SIZE = 256;

// Reads one line (without its newline) into buf, keeping at most size - 1
// characters; the rest of a longer line is consumed and dropped. Returns 0
// at end of input when nothing was read, 1 otherwise.
int read_line(FILE* in, char* buf, int size);

// 1 when in is a terminal (a person typing), 0 for a pipe or a file.
int input_is_terminal(FILE* in);
