// stub: replaced by move notation
#include "interface/notation.h"

#include <cstdio>

void move_to_coord(char* buffer, const Move& m) { std::snprintf(buffer, 8, "%d-%d", m.from, m.target); }
void move_to_san(char* buffer, const Move& m) { move_to_coord(buffer, m); }
int is_move_text(const char*) { return 0; }
int match_move_text(const char*, Move*) { return 0; }
