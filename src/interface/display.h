// Board diagram and edit mode. (stub)
#pragma once

#include <cstdio>

void display_board(FILE* out, int side);
void edit_place_piece(int color, char letter, char file_char, char rank_char);
