// Transposition tables: tt_deep and tt_always for the full-width search (a
// two-level table: the first keeps the deeper result), qtt for the
// quiescence search. Entries are found by hash mod tt_size.
#pragma once

#include <cstddef>
#include <cstdint>

// Probe results: a bound type, or TT_SHALLOW (found, not deep enough) or TT_MISS.
enum : int { TT_SHALLOW = 0, UPPER = 1, LOWER = 2, EXACT = 3, TT_MISS = 4 };
// Applies a table bound to the window: 1 when the stored score decides the
// node (exact, or a bound outside the window), else narrows the window.
inline int tt_bound_decides(int bound, int score, int* alpha, int* beta) {
    switch (bound) {
    case UPPER:
        if (score <= *alpha) return 1;
        if (score < *beta) *beta = score;
        return 0;
    case LOWER:
        if (score >= *beta) return 1;
        if (score > *alpha) *alpha = score;
        return 0;
    case EXACT:
        return 1;
    default:
        return 0;
    }
}

// Move index meaning "no best move".
constexpr int NO_MOVE = 500;

struct TTEntry {
    int8_t depth;
    uint16_t move;
    uint32_t flags;  // bit 0: black to move, bit 1: threat, bits 2-3: bound type
    uint32_t key;
    uint32_t hold_key;
    int32_t score;
};

struct QTTEntry {
    uint16_t move;
    uint32_t flags;  // bit 0: black to move, bits 1-2: bound type
    uint32_t key;
    uint32_t hold_key;
    int32_t score;
};

// The three entries of one index share a 64-byte cache line, so that a
// probe that falls through from tt_deep to tt_always, and the quiescence
// probe, touch one line, and one prefetch covers them.
struct alignas(64) TTLine {
    TTEntry deep;
    TTEntry always;
    QTTEntry q;
};
static_assert(sizeof(TTLine) == 64, "one cache line per index");

extern TTLine* tt_lines;

// One table of the three, indexed like an array of its entries.
template <class Entry, Entry TTLine::*Member>
struct TTTable {
    Entry& operator[](size_t i) const { return tt_lines[i].*Member; }
};

// Entries per table; alloc_tt raises values below 1 to 1.
extern int tt_size;
constexpr TTTable<TTEntry, &TTLine::deep> tt_deep{};
constexpr TTTable<TTEntry, &TTLine::always> tt_always{};
constexpr TTTable<QTTEntry, &TTLine::q> qtt{};
extern long tt_stores, tt_probes, tt_hits;

// Slots of the allocated tables (0 while none are) and the multiplier that
// turns key mod tt_slots into two multiplications.
extern uint32_t tt_slots;
extern uint64_t tt_mod_magic;

inline uint32_t tt_slot_of(uint32_t key) {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(tt_mod_magic * key) * tt_slots) >> 64);
}

// Start loading the slots of key, for a probe soon after (the tables must be
// allocated).
inline void prefetch_tt(uint32_t key) {
    if (tt_slots) __builtin_prefetch(&tt_lines[tt_slot_of(key)]);
}

// Zeroes qtt.
void clear_qtt();
// Allocates the three tables zeroed (releasing earlier ones) and prints the
// sizes; ends the program with status 1 when memory runs out.
void alloc_tt();
// Replaces the three tables by zeroed ones of the given entries (at least 1)
// and prints the sizes; 0, with the old tables kept, when memory runs out.
int resize_tt(int entries);
void free_tt();
// Zeroes tt_deep and tt_always.
void clear_tt();
void clear_tt_deep();

void store_tt(int score, int alpha, int beta, int move, int threat, int depth);
int probe_tt(int* score, int alpha, int beta, int* move, int* threat, int* null_ok, int depth);
void store_qtt(int score, int alpha, int beta, int move);
int probe_qtt(int* score, int* move);
// Writes a learned position into tt_always unconditionally.
void store_tt_learned(int score, unsigned key, unsigned hold_key, int side_bit, int move, int depth);
