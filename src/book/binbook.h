// Binary opening book: a gdbm database per rule set of positions from the
// first 40 plies of a PGN collection, with how often each occurred and a
// learning adjustment.
#pragma once

#include <gdbm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "position/types.h"

constexpr int BINBOOK_BLOCK_SIZE = 16384;
constexpr int BINBOOK_MAX_PLIES = 40;  // positions after plies 1..40 are counted
constexpr int PGN_TOKEN_SIZE = 256;
// KeyCache size used when the typed one is no number from 1 to UINT32_MAX.
constexpr unsigned long DEFAULT_KEYCACHE_SIZE = 16000000;

// Record value; stored as 8 bytes, played then learned, little-endian.
struct BookEntry {
    uint32_t played;
    int32_t learned;
};
constexpr int BOOK_ENTRY_BYTES = 8;

// Book key of a position: its hash with the lowest bit inverted when black
// is to move. Stored as 4 bytes, little-endian.
inline uint32_t binbook_key(uint32_t position_hash, int black_to_move) {
    return position_hash ^ (black_to_move ? 1u : 0u);
}
// Book key of the current position.
uint32_t binbook_key();
void encode_book_key(uint32_t key, unsigned char out[4]);
void encode_book_entry(const BookEntry& e, unsigned char out[BOOK_ENTRY_BYTES]);
// 1 and *e filled when the value has the record size, else 0.
int decode_book_entry(const void* bytes, int size, BookEntry* e);
// Reads the record of key; 1 when found (and well formed).
int fetch_book_entry(GDBM_FILE db, uint32_t key, BookEntry* e);
// Writes the record of key with GDBM_INSERT or GDBM_REPLACE; gdbm_store's result.
int store_book_entry(GDBM_FILE db, uint32_t key, const BookEntry& e, int flag);

// File name of the BinBook of a rule set.
const char* binbook_name(Variant v);

// Opens a BinBook with GDBM_READER (a link to a regular file is followed)
// or GDBM_WRITER (never through a link, as the file is written in place);
// nullptr with the reason in why ("is a FIFO", "is not readable (Bad magic
// number)") when it is missing (errno ENOENT), no regular file, or no
// database gdbm can open.
GDBM_FILE open_binbook(const char* name, int mode, char* why, size_t why_size);

// The "book" command: asks for a PGN file and a KeyCache size and builds the
// book of the current rule set. Ends the program with status 1 when the PGN
// file cannot be opened, the book cannot be written or memory runs out; the
// book is built in a temporary file and replaces the old one only when
// complete, so a failed build leaves the old book as it was. The games are
// replayed on the board; a successful build ends with the initial position.
// With may_return set, a PGN file or book that cannot be opened (checked
// before anything changes) is reported and 0 returned instead. 1 when built.
int build_binbook(int may_return = 0);

// Build steps, usable on their own. The KeyCache counts the first two
// sightings of the positions sharing an entry; set_keycache allocates it
// zero-filled (0 when out of memory), free_keycache releases it.
int set_keycache(size_t size);
void free_keycache();
// Set when a database write failed during the build.
extern int binbook_write_failed;
// Number of the game being read (for the messages), counted by the caller.
extern int pgn_game_number;
// Skips the tag section of one game.
void read_pgn_headers(FILE* pgn);
// Replays the movetext of one game from the initial position, counting the
// positions after each of its first 40 plies.
void add_pgn_game(FILE* pgn, GDBM_FILE db);
// Counts the current position.
void add_book_position(GDBM_FILE db);
// Deletes the positions played fewer than 3 times, then reorganises the file
// (printing "Done.") unless no position is left. Returns the number of
// positions left, -1 when gdbm failed.
long weed_binbook(GDBM_FILE db);

// The book move for the current position, or dummy_move. Records the
// position reached for book learning.
Move probe_binbook();
// The legal moves of the current position whose resulting positions are in
// the BinBook, with their records, in generation order (at most max); -1
// when the book cannot be opened, with errno and the reason in why as for
// open_binbook. Changes nothing.
int list_binbook_moves(Move* moves, BookEntry* entries, int max, char* why = nullptr, size_t why_size = 0);

