// stub: endgame tables come later
#include "stb/stb.h"

#include <cstdio>

int stb_loaded;

int stb_preload() { return 0; }
int stb_probe(int) { return -128; }
void build_egtb() { std::printf("Endgame table generation is not available.\n"); }
