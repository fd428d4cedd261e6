// Evaluation entry, game phase and the evaluation cache (ECache).
#pragma once

#include <cstddef>
#include <cstdint>

#include "position/types.h"

// Game phase used by the normal-chess evaluation; set once per search.
extern int phase;

// One cache slot: the position's keys and its white-relative score.
struct ECacheEntry {
    uint32_t hash;
    uint32_t hold_hash;
    int32_t score;
};

// Configured number of entries (not bytes); at least 1 once allocated.
extern int ecache_size;
extern ECacheEntry* ecache;
extern long ecache_probes, ecache_hits;
// Slots of the cache and the multiplier that turns key mod ecache_slots into
// two multiplications.
extern uint32_t ecache_slots;
extern uint64_t ecache_mod_magic;

inline uint32_t ecache_slot_of(uint32_t key) {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(ecache_mod_magic * key) * ecache_slots) >> 64);
}

// Starts loading the cache slot of key, for a probe soon after.
inline void prefetch_ecache(uint32_t key) { __builtin_prefetch(&ecache[ecache_slot_of(key)]); }

// Score of the current position for the side to move.
int eval();
// Normal chess: dispatches on phase.
int normal_eval();
void compute_phase();

// On a hit sets *hit = 1 and *score to the cached white-relative score;
// on a miss leaves both untouched.
void probe_ecache(int* score, int* hit);
void store_ecache(int score);
void reset_ecache();
// Allocates ecache_size entries (a size below 1 is raised to 1); on failure
// prints "Out of memory allocating ECache." and exits with status 1.
void alloc_ecache();
// Replaces the cache by a zeroed one of the given entries (at least 1);
// 0, with the old cache kept, when memory runs out.
int resize_ecache(int entries);
void free_ecache();

// The "eval" command: computes the phase and prints "Eval: %d".
void eval_command();
