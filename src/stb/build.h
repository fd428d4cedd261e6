// Generation of the suicide endgame tables.
#pragma once

// Value of the current position for the side that has just moved into it.
int stb_child_value();
// The same without the generator's near-zero warning (for play).
int stb_move_value();

// Fills one two-piece table; table must be its slot of stb_two_piece, where
// the probe reads the positions that keep both pieces.
void build_two_piece(int white_piece, int black_piece, signed char* table);
// All 21 two-piece tables into stb_two_piece, in the order of "buildegtb".
void build_all_two_piece();
// Fills one three-piece table (STB_THREE_SIZE bytes): a single white piece
// against two black ones. Positions of the same material are read from the
// table while it is built; promotions need their tables as files.
void build_three_piece(int white_piece, int black_piece1, int black_piece2, signed char* table);
// The same table by recomputing every position in every pass, without the
// memo of child positions: the plain scheme, kept to check the fast one.
void build_three_piece_plain(int white_piece, int black_piece1, int black_piece2, signed char* table);

// Writes size bytes in blocks to "name.tmp" and renames it to name, so that
// a table file is whole or absent. 1 written, 0 write failed (nothing left
// behind), -1 the file could not be opened; errno says why when not 1.
int stb_write_table(const char* name, const signed char* data, int size, int block);

// When set, build_egtb builds the three-piece tables with the plain scheme.
extern int stb_plain_build;
// Number of passes of the last table built.
extern int stb_build_passes;
