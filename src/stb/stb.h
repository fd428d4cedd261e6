// Suicide endgame tables: layout, loading and probing.
//
// Values are signed bytes from the side to move's point of view: 126, 124,
// ... win by the next move, one move later, ...; -127, -125, ... lose at
// once, one move later, ...; 0 draw; -128 no information.
#pragma once

#include "position/variants.h"

constexpr int STB_UNKNOWN = -128;
constexpr int STB_TWO_SIZE = 4096;                // one two-piece table
constexpr int STB_TWO_TABLES = 21;
constexpr int STB_TWO_BYTES = STB_TWO_SIZE * STB_TWO_TABLES;  // 86016
constexpr int STB_THREE_SIZE = 262144;            // one three-piece table
constexpr int STB_CACHE_SLOTS = 8;
constexpr char STB_TWO_PIECE_FILE[] = "stb/2pieces.bin";

// Table square numbering: 8 * (rank - 1) + (file - 1).
extern const int (&sq_from64)[64];
// Index on files a-d as 0..31, -1 on files e-h.
extern const int (&stb_half)[64];
// Reflected left-right, and rotated half a turn.
extern const int (&stb_mirror)[64];
extern const int (&stb_rotate)[64];
// Colour-blind table type by piece code: P 0, N 1, B 2, R 3, Q 4, K 5, EMPTY 6.
extern const int stb_type[14];
// Two-piece table number for types a <= b, -1 when a > b.
extern const int stb_pair_index[6][6];
// Letter of each piece code in messages and file names.
extern const char stb_letters[];

struct StbCacheSlot {
    int key;    // x * 64 + y * 8 + z, -1 when empty
    int stamp;  // stb_clock at last use
};

extern int stb_loaded;
extern signed char* stb_two_piece;  // STB_TWO_BYTES, null when not allocated
extern signed char* stb_cache;      // STB_CACHE_SLOTS tables
extern StbCacheSlot stb_slots[STB_CACHE_SLOTS];
extern int stb_clock;
// The three-piece table under construction, answered from stb_build_table.
extern int stb_build_key;
extern signed char* stb_build_table;

// Allocates the buffers and loads "stb/2pieces.bin"; 1 when the two-piece
// tables were read whole. Prints what it loaded, or why not.
int stb_preload();
// Reads "stb/2pieces.bin" into stb_two_piece: 1 read, 0 no such file, -1
// refused (unreadable, of the wrong size, or holding values no table holds),
// which it reports.
int stb_load_two_piece();
// Reads the three-piece file of the given piece codes (single piece first):
// 1 read, else 0; a file that is there but refused is reported, once per
// table until stb_forget_table.
int stb_load_three_piece(int single, int first, int second, signed char* dest);
// 1 when every byte is a value a table holds: 0, a win (even, 2..126) or a
// loss (odd, -127..-1).
int stb_values_valid(const signed char* table, long size);
// Frees the buffers (at exit).
void stb_release();
// Whether the tables score positions of the rule set being played. They
// hold suicide's outcome for a side without a move (fewer pieces win), not
// giveaway's (that side wins), so giveaway is searched without them.
inline bool stb_rules_apply() {
    return rules().endgame_tables && rule_set().no_move == NO_MOVE_FEWER_PIECES_WIN;
}
// Table value of the current position for the side to move (1 white, 0
// black), STB_UNKNOWN when not covered or its table cannot be read.
int stb_probe(int side);

// "lookup": prints "Value : %d" for the side to move, or why there is none.
void stb_lookup();

// CRC-32 (the zip polynomial) of a table image, to tell table files apart.
unsigned stb_crc32(const signed char* data, long size);

// "stb/xxx.bin" for the three piece codes.
void stb_three_piece_name(int single, int first, int second, char* name, int size);

// The "buildegtb" command: generates all tables into "stb".
void build_egtb();
