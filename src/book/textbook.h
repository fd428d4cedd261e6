// Text opening books: hand-written lines of coordinate moves, one book per
// rule set, read into memory and matched against the game so far.
#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int BOOK_LINE_CHARS = 160;  // move characters kept per line
constexpr int MAX_BOOK_LINES = 4000;
constexpr int BOOK_MARK_MOVES = 41;   // move indexes 0..40 carry a mark

// Annotation codes, per line and move index.
enum BookMark : unsigned char {
    MARK_NONE = 0,
    MARK_GOOD = 1,           // "!"
    MARK_BAD = 2,            // "?"
    MARK_PAIR_QUESTION = 3,  // "??", "!?"
    MARK_EQUAL = 4,          // "="
    MARK_PAIR_EXCLAM = 5     // "!!", "?!"
};

extern char book_lines[MAX_BOOK_LINES][BOOK_LINE_CHARS + 1];
extern unsigned char book_marks[MAX_BOOK_LINES][BOOK_MARK_MOVES];
extern int book_line_count;
// 0 keeps the root driver from playing book moves (text book and BinBook).
extern int books_enabled;

// File name of the text book of a rule set.
const char* text_book_name(Variant v);
// Loads the book of the current rule set; 1 when it was read, 0 when the
// file cannot be opened (the book is then empty).
int load_text_book();
// Loads the book from the named file (same rules).
int load_text_book_file(const char* path);
// The book move for the current game (game_text, book_ply), or dummy_move.
// Prints "Book moves: N" when there are candidates.
Move choose_book_move();
// The candidates choose_book_move draws from, one entry per book line that
// continues the game with it (at most max); changes nothing.
int text_book_moves(Move* out, int max);

// Pseudo-random integers 0..32767 for the book choices; seeded from the
// clock on first use unless seeded explicitly.
int book_random();
void seed_book_random(uint64_t seed);
