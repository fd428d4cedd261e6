// stub: no binary book yet
#include "book/binbook.h"

#include <cstdio>

void build_binbook() { std::printf("Book building is not available.\n"); }
Move probe_binbook() { return dummy_move; }
