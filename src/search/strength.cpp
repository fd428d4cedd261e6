#include "search/strength.h"

#include <cmath>
#include <ctime>

#include "position/types.h"
#include "search/search.h"
#include "search/timecontrol.h"

int strength_limited;
int strength_elo;
long strength_node_cap;

namespace {

// The calibrated levels (both profiles: the modern tree's depth for the
// nodes does not make up for its pruning at these counts). Ratings between
// two rows take the node cap on a log scale and the spread on a linear one.
struct Anchor {
    int elo;
    long nodes;
    int spread;
};
constexpr Anchor ANCHORS[] = {
    {1200, 2000, 100},   {1400, 10000, 60},     {1600, 25000, 45},
    {1800, 170000, 20},  {1900, 2000000, 0},    {2000, 2000000, 0},
};
constexpr int ANCHOR_COUNT = static_cast<int>(sizeof ANCHORS / sizeof ANCHORS[0]);

int active;
int bonus[MAX_MOVES];

uint64_t rng_state;

uint64_t next_random() {
    if (rng_state == 0) rng_state = static_cast<uint64_t>(std::time(nullptr)) * 0x9E3779B97F4A7C15ULL | 1;
    // xorshift64*
    rng_state ^= rng_state >> 12;
    rng_state ^= rng_state << 25;
    rng_state ^= rng_state >> 27;
    return rng_state * 0x2545F4914F6CDD1DULL;
}

}  // namespace

StrengthLevel strength_level(int elo) {
    if (elo <= ANCHORS[0].elo) return {ANCHORS[0].nodes, ANCHORS[0].spread};
    for (int i = 1; i < ANCHOR_COUNT; i++) {
        const Anchor& a = ANCHORS[i - 1];
        const Anchor& b = ANCHORS[i];
        if (elo > b.elo) continue;
        const double t = static_cast<double>(elo - a.elo) / (b.elo - a.elo);
        const double nodes = std::exp(std::log(static_cast<double>(a.nodes)) * (1 - t) +
                                      std::log(static_cast<double>(b.nodes)) * t);
        const double spread = a.spread * (1 - t) + b.spread * t;
        return {std::lround(nodes), static_cast<int>(std::lround(spread))};
    }
    const Anchor& last = ANCHORS[ANCHOR_COUNT - 1];
    return {last.nodes, last.spread};
}

void strength_begin_search() {
    active = strength_limited && !analyze_mode;
    strength_node_cap = 0;
    if (!active) return;
    const StrengthLevel level = strength_level(strength_elo);
    strength_node_cap = level.nodes;
    if (next_check > strength_node_cap) next_check = strength_node_cap;
    for (int& b : bonus) b = static_cast<int>(next_random() % static_cast<uint64_t>(level.spread + 1));
}

int strength_root_bonus(int index) { return active && index >= 0 && index < MAX_MOVES ? bonus[index] : 0; }

int strength_active() { return active; }

void strength_seed(uint64_t seed) { rng_state = seed | 1; }
