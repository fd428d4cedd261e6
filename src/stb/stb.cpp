/*
 * Tells what a suicide endgame of two or three pieces is worth by reading one byte from a table in
 * memory. stb_preload allocates the buffers and has to run before a probe can answer from them.
 * stb_locate then brings the board into a normal form by swapping colours, turning and mirroring,
 * so that one table serves positions that differ only by those symmetries. The two-piece tables
 * are held whole, while three-piece tables are read from their files on demand into a small cache
 * that gives up its least recently used slot. While stb_build_key and stb_build_table are set,
 * positions of that material are answered from the table under construction.
 */
#include "stb/stb.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/protocol_out.h"
#include "position/board.h"
#include "stb/probe.h"

namespace {

constexpr int sq_of_index(int i) { return square_of(i % 8 + 1, i / 8 + 1); }

struct SquareTables {
    int from64[64], half[64], mirror[64], rotate[64];
};

constexpr SquareTables make_square_tables() {
    SquareTables t{};
    for (int i = 0; i < 64; i++) {
        const int file = i % 8, rank = i / 8;
        t.from64[i] = sq_of_index(i);
        // The left half is packed four squares to a rank: b5 is square 33, with rank 4 and file 1
        // counted from zero, so 4 * 4 + 1 = 17. The -1 on the right half tells stb_locate to
        // mirror the position first.
        t.half[i] = file < 4 ? 4 * rank + file : -1;
        t.mirror[i] = 8 * rank + (7 - file);
        t.rotate[i] = 63 - i;
    }
    return t;
}
constexpr SquareTables SQ = make_square_tables();

}  // namespace

const int (&sq_from64)[64] = SQ.from64;
const int (&stb_half)[64] = SQ.half;
const int (&stb_mirror)[64] = SQ.mirror;
const int (&stb_rotate)[64] = SQ.rotate;
// White codes are odd and black ones even, and each such pair shares a type. Codes 0 and 13 are
// not pieces; their 6 lies outside stb_pair_index and must not be used to index it.
const int stb_type[14] = {6, 0, 0, 1, 1, 5, 5, 3, 3, 4, 4, 2, 2, 6};
// Numbered along the upper triangle, 6 + 5 + 4 + 3 + 2 + 1 = 21 tables. Bishop (2) against king
// (5) is table 14; king against bishop gives -1, which means the two must change places first.
const int stb_pair_index[6][6] = {
    {0, 1, 2, 3, 4, 5},        {-1, 6, 7, 8, 9, 10},      {-1, -1, 11, 12, 13, 14},
    {-1, -1, -1, 15, 16, 17},  {-1, -1, -1, -1, 18, 19},  {-1, -1, -1, -1, -1, 20},
};
const char stb_letters[] = "FPPNNKKRRQQBBE";

static_assert(SQ.half[33] == 17 && SQ.half[4] == -1 && SQ.mirror[9] == 14 && SQ.from64[63] == H8,
              "square tables");

int stb_loaded;
int stb_two_valid;
signed char* stb_two_piece;
signed char* stb_cache;
StbCacheSlot stb_slots[STB_CACHE_SLOTS];
int stb_clock;
int stb_build_key = -1;
signed char* stb_build_table;

// The letters do not tell colours apart, so a king against pawn and knight is "stb/KPN.bin"
// whichever side has the king. Callers pass the pair with the lower type first, or the name would
// be that of another file.
void stb_three_piece_name(int single, int first, int second, char* name, int size) {
    std::snprintf(name, static_cast<size_t>(size), "stb/%c%c%c.bin", stb_letters[single], stb_letters[first],
                  stb_letters[second]);
}

int stb_values_valid(const signed char* table, long size) {
    for (long i = 0; i < size; i++) {
        // The parity test also rejects -128, which is negative and even, so a loaded table can
        // never answer STB_UNKNOWN.
        const int v = table[i];
        if (v > 0 ? (v & 1) != 0 : v < 0 && (v & 1) == 0) return 0;
    }
    return 1;
}

namespace {

// Reads a table file of size bytes into dest; nullptr when it is whole and
// holds only table values, else what is wrong with it, in why.
const char* table_file_problem(FILE* f, signed char* dest, long size, char* why, int why_size) {
    const size_t got = std::fread(dest, 1, static_cast<size_t>(size), f);
    // A read error also leaves a short count, so it is tested before the length. Once size bytes
    // have arrived, one more read must meet the end of the file, or the file is too long.
    if (std::ferror(f))
        std::snprintf(why, static_cast<size_t>(why_size), "cannot be read (%s)", std::strerror(errno));
    else if (got != static_cast<size_t>(size) || std::fgetc(f) != EOF)
        std::snprintf(why, static_cast<size_t>(why_size), "is %s than %ld bytes",
                      got != static_cast<size_t>(size) ? "shorter" : "longer", size);
    else if (!stb_values_valid(dest, size))
        std::snprintf(why, static_cast<size_t>(why_size), "holds values no table can hold");
    else
        return nullptr;
    return why;
}

// Opens and reads a table file; 1 when usable, 0 when missing, -1 when
// present but unusable, with the reason in why.
int read_table_file(const char* name, signed char* dest, long size, char* why, int why_size) {
    FILE* f = open_data_file(name, why, static_cast<size_t>(why_size));
    if (!f) return errno == ENOENT ? 0 : -1;
    const char* problem = table_file_problem(f, dest, size, why, why_size);
    std::fclose(f);
    return problem ? -1 : 1;
}

// Keys of three-piece tables whose file was found unusable: said once.
unsigned char three_piece_reported[6 * 64];

}  // namespace

int stb_load_two_piece() {
    // Cleared before reading, because even a refused file may already have overwritten part of the
    // buffer.
    stb_two_valid = 0;
    char why[96];
    const int r = read_table_file(STB_TWO_PIECE_FILE, stb_two_piece, STB_TWO_BYTES, why, sizeof why);
    if (r < 0) std::printf("%s %s: suicide endgame tables not loaded.\n", STB_TWO_PIECE_FILE, why);
    stb_two_valid = r == 1;
    return r;
}

int stb_load_three_piece(int single, int first, int second, signed char* dest) {
    char name[32];
    stb_three_piece_name(single, first, second, name, sizeof name);
    char why[96];
    const int r = read_table_file(name, dest, STB_THREE_SIZE, why, sizeof why);
    if (r < 0) {
        // Built from types, so both colourings of the same material share one report. The largest
        // key, 5 * 64 + 5 * 8 + 5 = 365, fits the 384 flags.
        const int key = stb_type[single] * 64 + stb_type[first] * 8 + stb_type[second];
        if (!three_piece_reported[key]) print_file_problem("%s %s: table not used.", name, why);
        three_piece_reported[key] = 1;
    }
    return r == 1;
}

void stb_clear_cache() {
    // Stamp 0 is older than any used slot, since the clock is raised before it is stamped; empty
    // slots are therefore filled first.
    for (StbCacheSlot& s : stb_slots) s = {-1, 0};
    stb_clock = 0;
}

int stb_preload() {
    if (!stb_two_piece) stb_two_piece = static_cast<signed char*>(std::calloc(STB_TWO_BYTES, 1));
    if (!stb_cache) stb_cache = static_cast<signed char*>(std::calloc(STB_CACHE_SLOTS, STB_THREE_SIZE));
    if (!stb_two_piece || !stb_cache) {
        std::printf("No memory for the suicide endgame tables.\n");
        return 0;
    }
    const int ok = stb_load_two_piece();
    stb_clear_cache();
    stb_build_key = -1;
    if (ok != 1) {
        // A file that is there but unusable has been reported already.
        if (ok == 0)
            std::printf("No suicide endgame tables in %s: 'buildegtb' generates them.\n", STB_TWO_PIECE_FILE);
        // The buffers stay allocated, so three-piece files can still be probed through the cache.
        return 0;
    }
    std::printf("Two-piece suicide endgame tables preloaded (using %d kB of memory)\n", STB_TWO_BYTES / 1024);
    std::printf("Three-piece suicide endgame table cache %d kB\n", STB_CACHE_SLOTS * STB_THREE_SIZE / 1024);
    return 1;
}

void stb_release() {
    std::free(stb_two_piece);
    std::free(stb_cache);
    // Null pointers make later probes answer STB_UNKNOWN and let stb_preload allocate again; it
    // also clears the slot keys that are left standing here.
    stb_two_piece = nullptr;
    stb_cache = nullptr;
    stb_loaded = 0;
    stb_two_valid = 0;
}

int stb_locate(int side, int* build_index) {
    int wc = 0, bc = 0;
    int wp[2] = {0, 0}, ws[2] = {0, 0}, bp[2] = {0, 0}, bs[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        const int p = board[sq_from64[i]];
        if (p == EMPTY || p == FRAME) continue;
        if (p & 1) {
            // A third piece of one colour still passes the limit of three in all, so this guard
            // keeps it from being written past the arrays.
            if (wc < 2) {
                wp[wc] = p;
                ws[wc] = i;
            }
            wc++;
        } else {
            if (bc < 2) {
                bp[bc] = p;
                bs[bc] = i;
            }
            bc++;
        }
        if (wc + bc > 3) return STB_UNKNOWN;
    }

    if (wc == 1 && bc == 1) {
        if (!stb_two_piece) return STB_UNKNOWN;
        int a = wp[0], as = ws[0], b = bp[0], bsq = bs[0];
        // Example: white queen e1 (4), black pawn a7 (48), white to move. Types 4 and 0 give -1,
        // so the colours swap, side becomes 0, and the half turn puts the pawn on 15 and the queen
        // on 59. Square 15 is on the right half, so mirroring gives 8 and 60. The byte read is 4 *
        // 4096 + (0 * 32 + 4) * 64 + 60 = 16700.
        if (stb_pair_index[stb_type[a]][stb_type[b]] < 0) {
            side = 1 - side;
            const int rotate = b == BPAWN;
            const int t = a, ts = as;
            a = b;
            as = rotate ? stb_rotate[bsq] : bsq;
            b = t;
            bsq = rotate ? stb_rotate[ts] : ts;
        }
        if (stb_half[as] < 0) {
            as = stb_mirror[as];
            bsq = stb_mirror[bsq];
        }
        const int table = stb_pair_index[stb_type[a]][stb_type[b]];
        return stb_two_piece[table * STB_TWO_SIZE + (side * 32 + stb_half[as]) * 64 + bsq];
    }

    int single, ssq, first, fsq, second, s2q;
    if (wc == 1 && bc == 2) {
        single = wp[0];
        ssq = ws[0];
        first = bp[0];
        fsq = bs[0];
        second = bp[1];
        s2q = bs[1];
    } else if (wc == 2 && bc == 1) {
        single = bp[0];
        ssq = bs[0];
        first = wp[0];
        fsq = ws[0];
        second = wp[1];
        s2q = ws[1];
        // Only pawns have a direction, so only they need the half turn when colours swap: a white
        // pawn on e2 (12) becomes a black one on d7 (51). All three squares must turn together.
        if (stb_type[single] == 0 || stb_type[first] == 0 || stb_type[second] == 0) {
            ssq = stb_rotate[ssq];
            fsq = stb_rotate[fsq];
            s2q = stb_rotate[s2q];
        }
        side = 1 - side;
    } else {
        return STB_UNKNOWN;
    }
    // Two pieces of the same type are not reordered, so either order of their squares can be
    // looked up.
    if (stb_pair_index[stb_type[first]][stb_type[second]] < 0) {
        const int t = first, ts = fsq;
        first = second;
        fsq = s2q;
        second = t;
        s2q = ts;
    }
    if (stb_half[ssq] < 0) {
        ssq = stb_mirror[ssq];
        fsq = stb_mirror[fsq];
        s2q = stb_mirror[s2q];
    }
    const int key = stb_type[single] * 64 + stb_type[first] * 8 + stb_type[second];
    // The largest index is ((32 + 31) * 64 + 63) * 64 + 63 = 262143, the last byte of a table.
    const int index = ((side * 32 + stb_half[ssq]) * 64 + fsq) * 64 + s2q;
    // Tested before the cache, so that an older file of the same material cannot answer during a
    // build.
    if (key == stb_build_key && stb_build_table) {
        if (build_index) {
            *build_index = index;
            return STB_IN_BUILD;
        }
        return stb_build_table[index];
    }
    if (!stb_cache) return STB_UNKNOWN;
    stb_clock++;
    int victim = 0;
    for (int i = 0; i < STB_CACHE_SLOTS; i++) {
        if (stb_slots[i].key == key) {
            stb_slots[i].stamp = stb_clock;
            return stb_cache[i * STB_THREE_SIZE + index];
        }
        if (stb_slots[i].stamp < stb_slots[victim].stamp) victim = i;
    }
    signed char* dest = stb_cache + victim * STB_THREE_SIZE;
    if (!stb_load_three_piece(single, first, second, dest)) {
        // The failed read may have spoiled the table that was in this slot, so its old key must
        // not match again.
        stb_slots[victim].key = -1;
        return STB_UNKNOWN;
    }
    stb_slots[victim] = {key, stb_clock};
    return dest[index];
}

int stb_probe(int side) { return stb_locate(side, nullptr); }

void stb_forget_table(int key) {
    if (key >= 0 && key < static_cast<int>(sizeof three_piece_reported)) three_piece_reported[key] = 0;
    for (StbCacheSlot& s : stb_slots)
        if (s.key == key) s = {-1, 0};
}

void stb_lookup() {
    int count = 0;
    for (int i = 0; i < 64; i++) {
        const int p = board[sq_from64[i]];
        if (p != EMPTY && p != FRAME) count++;
    }
    // The probe reads the two-piece buffer without looking at this flag, and a buffer of zeros
    // would be printed as a draw.
    if (count == 2 && !stb_two_valid) {
        std::printf("No two-piece suicide endgame tables loaded: 'buildegtb' generates them.\n");
        return;
    }
    std::printf("Value : %d\n", stb_probe(white_to_move));
}

unsigned stb_crc32(const signed char* data, long size) {
    unsigned crc = 0xFFFFFFFFu;
    for (long i = 0; i < size; i++) {
        // The cast prevents sign extension: a byte of -1 would otherwise flip all 32 bits instead
        // of the low eight.
        crc ^= static_cast<unsigned char>(data[i]);
        for (int k = 0; k < 8; k++) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}
