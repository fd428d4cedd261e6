// A playing strength limited to an Elo rating: a search for a move stops at
// a node count that grows with the rating, and each root move carries a
// random bonus for that search, up to a spread that grows as the rating
// falls, so that the weaker the level the larger the misjudgements among
// the best moves.
#pragma once

#include <cstdint>

// The options: the limit is on, and the rating it plays at.
extern int strength_limited;
extern int strength_elo;
constexpr int STRENGTH_ELO_MIN = 1200, STRENGTH_ELO_MAX = 2000, STRENGTH_ELO_DEFAULT = 1600;

struct StrengthLevel {
    long nodes;  // node cap of a search for a move
    int spread;  // root bonuses lie in 0 .. spread centipawns
};
// The level of a rating (held to the range above).
StrengthLevel strength_level(int elo);
// Ratings up to this one play the classic search, those above the modern one.
constexpr int STRENGTH_CLASSIC_TOP = 1800;
// The search profile (PROFILE_CLASSIC or PROFILE_MODERN) a rating plays.
int strength_profile(int elo);

// The node cap of the current search (0: none). The searches stop once it
// is reached, from iteration 2 on.
extern long strength_node_cap;
// Sets up the current search: cap and root bonuses when the limit is on and
// this is not an analysis, none otherwise.
void strength_begin_search();
// The bonus of root move index (list position) in the current search; 0
// without a limit.
int strength_root_bonus(int index);
// 1 when the current search plays at a limited strength.
int strength_active();
// Seeds the bonuses' generator (seeded from the clock otherwise).
void strength_seed(uint64_t seed);
