// Move notation. (stub)
#pragma once

#include "position/types.h"

// buffer must have room for 16 characters, terminator included.
void move_to_coord(char* buffer, const Move& m);
void move_to_san(char* buffer, const Move& m);
int is_move_text(const char* line);
int match_move_text(const char* line, Move* m);
