// Book learning and position learning.
#pragma once

#include <cstdint>
#include <cstdio>

// Book-learning memory: positions reached by BinBook moves the engine played
// this game, in play order (filled by probe_binbook, read by learn_book).
constexpr int BOOK_LEARN_MAX = 400;
extern uint32_t book_learn_keys[BOOK_LEARN_MAX];
extern int book_learn_sides[BOOK_LEARN_MAX];  // 1 when black is to move
extern int book_learn_count;

// Learning files, by rule set: standard, crazyhouse/bughouse, suicide, losers.
constexpr int LEARN_FILES = 4;
extern FILE* learn_files[LEARN_FILES];

// outcome: 1 the engine won, 0 it lost, 2 draw.
void learn_book(int outcome);
void learn_position(int score, int best, int depth);
void load_learned_positions();
