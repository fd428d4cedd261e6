// stub: no text book yet
#include "book/textbook.h"

int load_text_book() { return 0; }
Move choose_book_move() { return dummy_move; }
