// The settings the classic search and quiescence test at every node, as a
// type: the searches are compiled once with the settings read as set, and
// once with their defaults as constants (the usual case, chosen at the node
// that search() or qsearch() is called for), so that the usual search
// carries neither their tests nor the registers they would hold.
#pragma once

#include "eval/eval.h"
#include "eval/nnue.h"
#include "search/search.h"

struct SwitchesAsSet {
    static bool futility() { return opt_futility; }
    static bool drop_reduction() { return opt_drop_reduction; }
    static bool drop_pruning() { return opt_drop_pruning; }
    static bool one_reply() { return opt_one_reply; }
    static bool recapture() { return opt_recapture; }
    static bool many_lines() { return multi_pv > 1; }
    static int evaluate() { return eval(); }
};

struct DefaultSwitches {
    static constexpr bool futility() { return true; }
    static constexpr bool drop_reduction() { return true; }
    static constexpr bool drop_pruning() { return false; }
    static constexpr bool one_reply() { return false; }
    static constexpr bool recapture() { return false; }
    static constexpr bool many_lines() { return false; }
    // No network is active.
    static int evaluate() { return hand_eval(); }
};

// Whether every setting is at its DefaultSwitches value.
inline bool default_switches_hold() {
    return opt_futility && opt_drop_reduction && !opt_drop_pruning && !opt_one_reply && !opt_recapture &&
           multi_pv <= 1 && !nnue_active;
}

template <class Switches>
int search_with(int alpha, int beta, int depth, int is_null);
template <class Switches>
int qsearch_with(int alpha, int beta, int qdepth);
