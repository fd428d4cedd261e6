// A protocol stream of its own on standard output.
#pragma once

#include <cstdio>

// Returns a line-flushed stream on the process's standard output and points
// the stdout stream at the null device, so that only what is written to the
// returned stream reaches the reader; stdout itself when that fails.
FILE* take_standard_output();
