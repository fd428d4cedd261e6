// A protocol stream of its own on standard output, and the start-up output
// held back until the first input line shows which protocol is spoken.
#pragma once

#include <cstdio>

// Returns a line-flushed stream on the process's standard output and points
// the stdout stream at the null device, so that only what is written to the
// returned stream reaches the reader; stdout itself when that fails.
FILE* take_standard_output();

// From now on, what is written to standard output is kept in a temporary
// file instead, until release_held_output(); at exit it is shown. Nothing
// happens when it cannot be kept (the output then goes out as usual).
void hold_standard_output();
// A message about a file that could not be used: printed as any output,
// and kept so that a hold ended without showing still tells it; once the
// protocol stream is taken, sent there as an "info string" line.
void print_file_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the hold: with show, the kept output is written to standard output
// first; without, it is dropped but for the file problems, sent as
// "info string" lines. Returns 1 when output was held, 0 when
// there was no hold (it had gone out already).
int release_held_output(int show);
