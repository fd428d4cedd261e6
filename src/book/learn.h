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

// Ratings of the engine and its opponent ("rating"), which weigh book
// learning.
extern int own_rating, opp_rating;

// Learning files, by rule set: standard, crazyhouse/bughouse, suicide, losers.
constexpr int LEARN_FILES = 4;
extern FILE* learn_files[LEARN_FILES];

// File layout: an 8-byte header (stored, last; signed 32-bit little-endian)
// and a ring of LEARN_SLOTS records of LEARN_RECORD_SIZE bytes; slot k
// (1..LEARN_SLOTS) is at LEARN_HEADER_SIZE + LEARN_RECORD_SIZE * (k - 1).
constexpr int LEARN_SLOTS = 49999;
constexpr int LEARN_STORED_MAX = 50000;
constexpr int LEARN_HEADER_SIZE = 8;
constexpr int LEARN_RECORD_SIZE = 20;

// The learning file of the current rule set (an index into learn_files).
int learn_file_index();
// The file name of a learning file (by index into learn_files).
const char* learn_file_name(int index);

// The header as the engine reads it: stored and last checked against each
// other and against the file's length. A header out of range (stored not in
// 0..50000, last not in 0..49999, last above stored) is rebuilt from the
// complete records the file holds; a file shorter than its header says is
// taken as the complete records it holds. usable is the number of slots
// loading reads (from slot 1); readable is 0 when the file could not be
// read at all (nothing is then written to it).
struct LearnHeader {
    int stored;
    int last;
    int usable;
    int readable;
};
LearnHeader read_learn_header(FILE* f);

// outcome: 1 the engine won, 0 it lost, 2 draw. Adjusts the learned weights
// of the last seven BinBook positions in the memory; the memory is kept.
void learn_book(int outcome);
// Appends a record of the current position to the rule set's learning file
// (under an exclusive lock; the record is written before the header that
// counts it, so an interrupted write leaves the previous state readable).
// A write that fails (a full disk) is said once, until one succeeds again.
void learn_position(int score, int best, int depth);
// Feeds the rule set's learning file into tt_always, slot by slot (under a
// shared lock). Records with nonzero padding or a score beyond mate are
// skipped.
void load_learned_positions();
