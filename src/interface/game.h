// Game-level state owned by the command loop.
#pragma once

#include <cstdio>

#include "position/types.h"

extern int game_result;
extern int xboard_mode;
extern int computer_side;
constexpr int GAME_TEXT_SIZE = 256;
extern char game_text[GAME_TEXT_SIZE];

constexpr int LINE_SIZE = 256;

// Reads one line (without its newline) into buf, keeping at most size - 1
// characters; the rest of a longer line is consumed and dropped. Returns 0
// at end of input when nothing was read, 1 otherwise.
int read_line(FILE* in, char* buf, int size);

void print_banner();
// Start-up: configuration, keys, rule set, books, learning files, banner,
// initial position, tables and defaults.
void startup();
void shutdown_engine();
// Runs the command loop until "quit" or end of input; returns the exit status.
int command_loop();
