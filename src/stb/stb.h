// Suicide endgame tables.
#pragma once

extern int stb_loaded;

// Loads the tables at start-up; 1 when they are available.
int stb_preload();
// Value of the position for the side to move, -128 when not covered.
int stb_probe(int side);
// The "buildegtb" command.
void build_egtb();
