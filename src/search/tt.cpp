/*
 * Remembers search results by position, so that a node reached again can reuse a score, a bound or
 * a best move. The stores and probes of a running search take the position from the globals hash,
 * hold_hash, white_to_move and, for mate scores, ply, so they must run while the board stands at
 * that node. While tt_slots is 0, stores do nothing and probes miss.
 */
#include "search/tt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "platform/memory.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/timecontrol.h"

int tt_size;
TTLine* tt_lines;
long tt_stores, tt_probes, tt_hits;

static_assert(sizeof(TTEntry) == 20, "table entries are 20 bytes");
static_assert(sizeof(QTTEntry) == 20, "table entries are 20 bytes");

uint32_t tt_slots;
uint64_t tt_mod_magic;

namespace {

inline uint32_t slot() { return tt_slot_of(hash); }

inline uint32_t side_bit() { return white_to_move ? 0u : 1u; }

// Many positions share a slot, so the full key, the hold key and the side are compared. Both entry
// types keep the side in bit 0, so this serves both.
inline bool matches(uint32_t key, uint32_t hold_key, uint32_t flags) {
    return key == hash && hold_key == hold_hash && (flags & 1u) == side_bit();
}

// The depth byte and the 16-bit move field: out-of-range values are stored
// as the nearest representable depth and as NO_MOVE.
inline int8_t depth_byte(int depth) {
    return static_cast<int8_t>(depth > 127 ? 127 : depth < -128 ? -128 : depth);
}

inline uint16_t move_field(int move) {
    return static_cast<uint16_t>(move < 0 || move > 0xffff ? NO_MOVE : move);
}

// Undoes the ply shift of store_tt: an exact MATE_BOUND + 10 found at ply 4 is stored as + 14 and
// reads as + 8 at ply 6.
inline int stored_to_score(int s) {
    if (s > MATE_BOUND) return s - ply;
    if (s < -MATE_BOUND) return s + ply;
    return s;
}

}  // namespace

void free_tt() {
    std::free(tt_lines);
    tt_lines = nullptr;
    tt_slots = 0;
}

void alloc_tt() {
    free_tt();
    if (tt_size < 1) tt_size = 1;
    // The old tables are already gone here, whereas resize_tt called directly holds old and new
    // together until the new block is secured.
    if (!resize_tt(tt_size)) {
        std::printf("Out of memory allocating hashtables.\n");
        std::exit(1);
    }
}

int resize_tt(int entries) {
    if (entries < 1) entries = 1;
    size_t n = static_cast<size_t>(entries);
    void* block = alloc_table_block(n * sizeof(TTLine));
    if (!block) return 0;
    free_tt();
    tt_lines = static_cast<TTLine*>(block);
    tt_size = entries;
    tt_slots = static_cast<uint32_t>(tt_size);
    // This is 2^64 / tt_slots rounded up. Multiplying by a key wraps to the fraction of key /
    // tt_slots, which tt_slot_of scales back to the remainder: 23 with 10 slots leaves .3, so slot
    // 3. With one slot it wraps to 0, and each key gets slot 0.
    tt_mod_magic = UINT64_MAX / tt_slots + 1;
    std::printf("Allocated 2*%d hash entries, totalling %lu bytes.\n", tt_size,
                static_cast<unsigned long>(n * 40));
    std::printf("Allocated %d quiescenthash entries, totalling %lu bytes.\n", tt_size,
                static_cast<unsigned long>(n * 20));
    return 1;
}

void clear_tt() {
    for (uint32_t i = 0; i < tt_slots; i++) tt_lines[i].deep = tt_lines[i].always = TTEntry{};
}

void clear_tt_deep() {
    for (uint32_t i = 0; i < tt_slots; i++) tt_lines[i].deep = TTEntry{};
}

void clear_qtt() {
    for (uint32_t i = 0; i < tt_slots; i++) tt_lines[i].q = QTTEntry{};
}

void store_tt(int score, int alpha, int beta, int move, int threat, int depth) {
    KOLVO_CHECK(score_in_bounds(score));
    if (!tt_slots) return;
    tt_stores += 1;
    uint32_t i = slot();
    const TTEntry& e = tt_deep[i];
    bool deep;
    if (e.depth < depth) {
        deep = true;
    } else if (e.depth == depth) {
        // At equal depth an upper bound gives way to any score above alpha, other entries only to
        // an exact score. With window (10, 50), 30 replaces a lower bound but 60 goes to
        // tt_always.
        bool upper = ((e.flags >> 2) & 3u) == UPPER;
        deep = upper ? score > alpha : (alpha < score && score < beta);
    } else {
        deep = false;
    }
    // Pondering leaves the deep entries as they were.
    if (pondering) deep = false;

    uint32_t type;
    if (score <= alpha) {
        type = UPPER;
        // Bounds are cut to MATE_BOUND itself, which stored_to_score passes unshifted.
        if (score < -MATE_BOUND) score = -MATE_BOUND;
    } else if (score >= beta) {
        type = LOWER;
        if (score > MATE_BOUND) score = MATE_BOUND;
    } else {
        type = EXACT;
        if (score > MATE_BOUND) score += ply;
        else if (score < -MATE_BOUND) score -= ply;
    }
    TTEntry& w = deep ? tt_deep[i] : tt_always[i];
    w.key = hash;
    w.hold_key = hold_hash;
    w.depth = depth_byte(depth);
    w.move = move_field(move);
    w.score = score;
    w.flags = side_bit() | (static_cast<uint32_t>(threat & 1) << 1) | (type << 2);
}

// A hit fills move and threat even when too shallow, so the move can still serve for ordering;
// score is written only when the depth suffices.
int probe_tt(int* score, int /*alpha*/, int beta, int* move, int* threat, int* null_ok, int depth) {
    *null_ok = 1;
    tt_probes += 1;
    if (!tt_slots) return TT_MISS;
    uint32_t i = slot();
    const TTEntry* e = &tt_deep[i];
    if (!matches(e->key, e->hold_key, e->flags)) {
        e = &tt_always[i];
        if (!matches(e->key, e->hold_key, e->flags)) return TT_MISS;
    }
    tt_hits += 1;
    int type = static_cast<int>((e->flags >> 2) & 3u);
    // An upper bound below beta, from at most 3 plies less depth, suggests that a null move would
    // not reach beta either.
    if (type == UPPER && e->depth >= depth - 3 && e->score < beta) *null_ok = 0;
    int t = static_cast<int>((e->flags >> 1) & 1u);
    *move = e->move;
    *threat = t;
    // A threat entry must be one ply deeper: a request for depth 6 needs 7.
    if (e->depth >= depth + t) {
        *score = stored_to_score(e->score);
        return type;
    }
    return TT_SHALLOW;
}

// Always replaces, and keeps the score without a ply shift.
void store_qtt(int score, int alpha, int beta, int move) {
    if (!tt_slots) return;
    tt_stores += 1;
    QTTEntry& w = qtt[slot()];
    uint32_t type = score <= alpha ? UPPER : score >= beta ? LOWER : EXACT;
    w.key = hash;
    w.hold_key = hold_hash;
    w.move = move_field(move);
    w.score = score;
    w.flags = side_bit() | (type << 1);
}

int probe_qtt(int* score, int* move) {
    tt_probes += 1;
    if (!tt_slots) return TT_MISS;
    const QTTEntry& e = qtt[slot()];
    if (!matches(e.key, e.hold_key, e.flags)) return TT_MISS;
    tt_hits += 1;
    *score = e.score;
    *move = e.move;
    return static_cast<int>((e.flags >> 1) & 3u);
}

void store_tt_learned(int score, unsigned key, unsigned hold_key, int side, int move, int depth) {
    if (!tt_slots) return;
    // The slot comes from the key passed in, not from the board's hash.
    TTEntry& w = tt_always[tt_slot_of(key)];
    w.key = key;
    w.hold_key = hold_key;
    w.depth = depth_byte(depth);
    w.move = move_field(move);
    w.score = score;
    uint32_t type = rules().learned_scores_bound ? UPPER : EXACT;
    w.flags = static_cast<uint32_t>(side & 1) | (type << 2);
}
