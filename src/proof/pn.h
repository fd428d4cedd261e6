// Proof-number search: proves or disproves that the attacker can force a win,
// by best-first growth of a tree of positions held in one node pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "position/types.h"

enum PNValue : uint8_t { PN_FALSE = 0, PN_TRUE = 1, PN_UNKNOWN = 2, PN_DRAW = 3 };

constexpr int32_t PN_INF = 100000000;
// Numbers of a leaf that is drawn by repetition, too deep, or stalemated.
constexpr int32_t PN_DRAWISH = 50000;

// Node references inside the pool are byte offsets; the root lives outside it.
constexpr uint32_t PN_NO_NODE = 0xffffffffu;
constexpr uint32_t PN_ROOT_REF = 0xfffffffeu;

// One tree node, 44 bytes. The child count is 16 bits wide: crazyhouse
// positions can have more than 255 legal moves.
struct PNNode {
    uint16_t num_children;
    uint8_t value;  // PNValue
    uint8_t expanded : 1;
    uint8_t evaluated : 1;
    int32_t proof;
    int32_t disproof;
    uint32_t children;  // offset of num_children child references in the pool
    uint32_t parent;    // PN_NO_NODE for the root
    Move move;          // all zero for the root
};
static_assert(sizeof(PNNode) == 44, "proof-number nodes are 44 bytes");

// Pool bytes kept free below the end: the search stops expanding once less
// is left. Pools too small for it keep room for one largest expansion only.
constexpr size_t PN_POOL_MARGIN = 440000;
constexpr size_t PN_EXPANSION_BYTES = MAX_MOVES * (sizeof(PNNode) + sizeof(uint32_t));

// Results shared with the root driver.
extern Move pn_move;
extern int pn_forced_win;
extern int pn_refuted;
extern int pn_time_budget;  // centiseconds
extern int win_announced;
// Nodes the proof-number search may allocate (set by the configuration file).
extern int pn_max_nodes;

// Counters of the last search.
extern int pn_nodes, pn_moves, pn_iters, pn_max_ply, pn_forwards;
// The pool of the running search (nullptr outside a search).
extern unsigned char* pn_pool;
extern size_t pn_pool_size, pn_pool_used, pn_pool_peak;

// Terminal test of the current position, which is n's; sets n's value.
void pn_evaluate(PNNode* n);
// Computes n's proof and disproof numbers (n's position on the board).
void pn_set_numbers(PNNode* n);
// Creates and scores n's children; returns 0 when n cannot grow (pool full,
// too deep, already decided or a stalemate seen before) and nothing changed.
int pn_expand(PNNode* n);
// Walks down from n to the most-proving leaf, making the moves on the way.
PNNode* pn_select(PNNode* n);
// Recomputes the numbers of leaf and its ancestors, taking back the moves.
void pn_update(PNNode* leaf);

// Allocates the root and the pool of a search (releasing earlier ones);
// nullptr when memory runs out.
PNNode* pn_begin();
void pn_end();
// 1 while the pool has room for another expansion.
int pn_pool_room();

// The "prove" command's search (pn_time_budget set by the caller).
void prove_position();
// Root search during play in suicide and losers.
void pn_think();
// Returns m, or pn_move (setting pn_refuted) when m is proven to lose.
Move pn_check_move(Move m);
