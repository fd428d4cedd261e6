// The settings the classic search tests at every node, as a type. It is
// compiled twice: reading the settings as set, and with the defaults as
// constants, which search() takes whenever every setting is at its default,
// so that the usual search carries neither the tests nor the registers they
// would hold.
#pragma once

#include "search/search.h"

struct SwitchesAsSet {
    static bool futility() { return opt_futility; }
    static bool drop_reduction() { return opt_drop_reduction; }
    static bool drop_pruning() { return opt_drop_pruning; }
    static bool one_reply() { return opt_one_reply; }
    static bool recapture() { return opt_recapture; }
    static bool many_lines() { return multi_pv > 1; }
};

// One line reported.
struct DefaultSwitches {
    static constexpr bool futility() { return DEFAULT_FUTILITY; }
    static constexpr bool drop_reduction() { return DEFAULT_DROP_REDUCTION; }
    static constexpr bool drop_pruning() { return DEFAULT_DROP_PRUNING; }
    static constexpr bool one_reply() { return DEFAULT_ONE_REPLY; }
    static constexpr bool recapture() { return DEFAULT_RECAPTURE; }
    static constexpr bool many_lines() { return false; }
};

// Whether the settings in force are those of DefaultSwitches.
inline bool default_switches_hold() {
    return opt_futility == DEFAULT_FUTILITY && opt_drop_reduction == DEFAULT_DROP_REDUCTION &&
           opt_drop_pruning == DEFAULT_DROP_PRUNING && opt_one_reply == DEFAULT_ONE_REPLY &&
           opt_recapture == DEFAULT_RECAPTURE && multi_pv <= 1;
}

// search() under the settings Switches gives (search() chooses them).
template <class Switches>
int search_with(int alpha, int beta, int depth, int is_null);
