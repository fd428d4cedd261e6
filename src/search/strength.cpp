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

// The calibrated levels. Up to STRENGTH_CLASSIC_TOP the classic search
// plays them; above it the classic search at full strength is too weak, and
// the modern one (with its network) plays, on anchors of its own. Ratings
// between two rows take the node cap on a log scale and the spread on a
// linear one.
struct Anchor {
    int elo;
    long nodes;
    int spread;
};
constexpr Anchor CLASSIC_ANCHORS[] = {
    {1200, 2000, 100}, {1400, 10000, 60}, {1600, 25000, 45}, {1800, 170000, 20},
};
constexpr Anchor MODERN_ANCHORS[] = {
    {1800, 20000, 20},
    {2000, 125000, 0},
};

template <int N>
StrengthLevel level_between(const Anchor (&anchors)[N], int elo) {
    if (elo <= anchors[0].elo) return {anchors[0].nodes, anchors[0].spread};
    for (int i = 1; i < N; i++) {
        const Anchor& a = anchors[i - 1];
        const Anchor& b = anchors[i];
        if (elo > b.elo) continue;
        const double t = static_cast<double>(elo - a.elo) / (b.elo - a.elo);
        const double nodes = std::exp(std::log(static_cast<double>(a.nodes)) * (1 - t) +
                                      std::log(static_cast<double>(b.nodes)) * t);
        const double spread = a.spread * (1 - t) + b.spread * t;
        return {std::lround(nodes), static_cast<int>(std::lround(spread))};
    }
    return {anchors[N - 1].nodes, anchors[N - 1].spread};
}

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
    return elo > STRENGTH_CLASSIC_TOP ? level_between(MODERN_ANCHORS, elo) : level_between(CLASSIC_ANCHORS, elo);
}

int strength_profile(int elo) { return elo > STRENGTH_CLASSIC_TOP ? PROFILE_MODERN : PROFILE_CLASSIC; }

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
