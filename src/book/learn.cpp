// stub: learning comes later; the files are opened by start-up
#include "book/learn.h"

uint32_t book_learn_keys[BOOK_LEARN_MAX];
int book_learn_sides[BOOK_LEARN_MAX];
int book_learn_count;
FILE* learn_files[LEARN_FILES];

void learn_book(int) {}
void learn_position(int, int, int) {}
void load_learned_positions() {}
