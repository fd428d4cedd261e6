// Non-blocking test of pending input.
#pragma once

#include <cstdio>

// 1 when a character (or end of input) can be read from in without
// blocking: either the stream still holds read-ahead or pushed-back
// characters, or its descriptor is readable (pipe, file or terminal).
int input_waiting(FILE* in);

// 1 when in is a terminal (a person typing), 0 for a pipe or a file.
int input_is_terminal(FILE* in);
