// Board diagram and edit mode. (stub)
#pragma once

void display_board(int side);
