// Edit mode: setting up a position piece by piece.
//
// How the command loop uses it (the line already lower-cased):
//   "edit"                 -> edit_begin()
//   a line starting "."    -> edit_finish(); returns 0 outside edit mode, so
//                             the line goes on through the command table
//   any line while editing -> edit_line(line) before the later commands; it
//                             handles "c", "#" and placements (pe4, xe4) and
//                             returns 0 for anything else
// While edit_mode is set the loop neither thinks nor takes lines as moves.
#pragma once

// "edit": edit_mode on, colour white; pieces placed so far stay.
void edit_begin();
// "c" toggles the colour, "#" empties the board, letter-letter-digit places
// a piece. Returns 1 when the line was one of these, 0 otherwise (and
// always 0 outside edit mode).
int edit_line(const char* line);
// ".": leaves edit mode with a fresh game record on the edited position
// (castling allowed for a king on its home square, book off, keys and piece
// list recomputed). Returns 0, changing nothing, outside edit mode.
int edit_finish();
// Puts the piece named by letter (p n b r q k, x for none) of the colour
// (0 white, 1 black) on the square named by file_char and rank_char; a
// letter naming no piece or a name of no square changes nothing.
void edit_place_piece(int color, char letter, char file_char, char rank_char);
