/*
 * Chooses the evaluation for the current variant, sorts normal games into phases, and owns the
 * evaluation and pawn-structure caches. A ready network answers eval() directly; otherwise the
 * variant's rules select a hand-written evaluation. Probes and stores read the globals hash and
 * hold_hash, so both must run with the same position set up.
 */
#include "eval/eval.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

#include "eval/crazyhouse.h"
#include "eval/losers.h"
#include "eval/nnue.h"
#include "eval/normal.h"
#include "eval/suicide.h"
#include "platform/memory.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"

int phase;

int ecache_size;
long ecache_probes, ecache_hits;

static_assert(sizeof(ECacheEntry) == 12, "ECache entries are 12 bytes");

namespace {

// Stands in before the first allocation and after release, so that a
// probe never needs a null test.
ECacheEntry spare_slot[1];

}  // namespace

uint32_t ecache_slots = 1;
uint64_t ecache_mod_magic = 0;  // UINT64_MAX / 1 + 1 wraps to 0: every key maps to slot 0

ECacheEntry* ecache = spare_slot;

PawnEntry pawn_cache[1 << PAWN_CACHE_BITS];

void reset_pawn_cache() {
    // A zero tag alone disables an entry, since pawn_entry compares the tag before using the rest.
    // The tables inside pawn_sums are separate and keep their contents.
    for (PawnEntry& e : pawn_cache) e.tag = 0;
}

// Inlined into the search by clang's link-time optimisation (g++ refuses the
// attribute on a function that is not declared inline).
#if defined(__clang__)
#define EVAL_ENTRY_INLINE __attribute__((always_inline))
#else
#define EVAL_ENTRY_INLINE
#endif

EVAL_ENTRY_INLINE int eval() {
    // A losers game decided by a bare king keeps the score that says so.
    if (nnue_active && nnue_ready(variant) && !(rules().bare_king_wins && losers_bare_king())) return nnue_evaluate();
    int s;
    switch (rules().eval) {
        case EVAL_NORMAL: s = normal_eval(); break;
        case EVAL_SUICIDE: s = suicide_eval(); break;
        case EVAL_LOSERS: s = losers_eval(); break;
        default: s = zh_eval(); break;
    }
    KOLVO_CHECK(score_in_bounds(s));
    return s;
}

int normal_eval() {
    switch (phase) {
        case OPENING: return opening_eval();
        case ENDGAME: return endgame_eval();
        default: return middlegame_eval();
    }
}

void compute_phase() {
    int count = 0;
    walk_pieces([&](int, int p) {
        if (p != WPAWN && p != BPAWN && p != EMPTY && p != FRAME) count++;
    });
    // Kings are not excluded from the count, so a full set gives 16. With 12 or more but both
    // sides castled, the position falls through to MIDDLEGAME.
    if (count >= 12 && !(white_castled && black_castled) && (wking_loc == E1 || bking_loc == E8))
        phase = OPENING;
    else if (count > 6)
        phase = MIDDLEGAME;
    else
        phase = ENDGAME;
}

void probe_ecache(int* score, int* hit) {
    const ECacheEntry& e = ecache[ecache_slot_of(hash)];
    ecache_probes++;
    // The slot depends on hash alone, so positions differing only in hold_hash compete for one
    // slot and must be told apart here.
    if (e.hash == hash && e.hold_hash == hold_hash) {
        *score = e.score;
        *hit = 1;
        ecache_hits++;
    }
}

void store_ecache(int score) {
    ECacheEntry& e = ecache[ecache_slot_of(hash)];
    e.hash = hash;
    e.hold_hash = hold_hash;
    e.score = score;
}


void reset_ecache() { std::memset(ecache, 0, sizeof(ECacheEntry) * ecache_slots); }

void alloc_ecache() {
    free_ecache();
    if (ecache_size < 1) {
        std::printf("Eval cache size %d is too small, using 1 entry.\n", ecache_size);
        ecache_size = 1;
    }
    if (!resize_ecache(ecache_size)) {
        std::printf("Out of memory allocating ECache.\n");
        std::exit(1);
    }
}

int resize_ecache(int entries) {
    if (entries < 1) entries = 1;
    unsigned long n = static_cast<unsigned long>(entries);
    void* block = alloc_table_block(n * sizeof(ECacheEntry));
    if (!block) return 0;
    // Released only after the new block exists, and before the assignments below, because
    // free_ecache resets the same globals.
    free_ecache();
    ecache_size = entries;
    ecache = static_cast<ECacheEntry*>(block);
    ecache_slots = static_cast<uint32_t>(n);
    // Must match ecache_slots. With 3 slots this is (2^64 + 2) / 3; key 5 leaves (2^65 + 10) / 3
    // after wrapping, and times 3, shifted down 64 bits, gives 2 = 5 mod 3.
    ecache_mod_magic = UINT64_MAX / ecache_slots + 1;
    std::printf("Allocated %lu eval cache entries, totalling %lu bytes.\n", n,
                n * static_cast<unsigned long>(sizeof(ECacheEntry)));
    return 1;
}

void free_ecache() {
    if (ecache != spare_slot) std::free(ecache);
    ecache = spare_slot;
    ecache_slots = 1;
    ecache_mod_magic = 0;
    // Clears ecache_slots entries, so the pointer and count must already describe spare_slot.
    reset_ecache();
}

void eval_command() {
    // normal_eval dispatches on phase, which may still describe an earlier position.
    compute_phase();
    std::printf("Eval: %d\n", eval());
}
