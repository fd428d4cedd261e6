// Book learning and position learning.
#pragma once

#include <cstdio>

extern int book_learn_count;

// Learning files, by rule set: standard, crazyhouse/bughouse, suicide, losers.
constexpr int LEARN_FILES = 4;
extern FILE* learn_files[LEARN_FILES];

// outcome: 1 the engine won, 0 it lost, 2 draw.
void learn_book(int outcome);
void learn_position(int score, int best, int depth);
void load_learned_positions();
