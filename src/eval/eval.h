// Evaluation entry, game phase and the evaluation cache (ECache).
#pragma once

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
void free_ecache();

// The "eval" command: computes the phase and prints "Eval: %d".
void eval_command();
