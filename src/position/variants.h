// The rule sets by name.
#pragma once

#include "position/types.h"

struct VariantName {
    const char* name;
    Variant variant;
    int giveaway;  // suicide only: 1 when chosen as "giveaway"
};

// Every name a rule set is chosen by, in the order the "variant" command
// tries them.
constexpr VariantName VARIANT_NAMES[] = {
    {"normal", NORMAL, 0},   {"crazyhouse", CRAZYHOUSE, 0}, {"bughouse", BUGHOUSE, 0},
    {"suicide", SUICIDE, 0}, {"giveaway", SUICIDE, 1},      {"losers", LOSERS, 0},
};

// The entry called exactly name; nullptr when there is none.
const VariantName* variant_named(const char* name);
// The name of rule set v, suicide as "giveaway" when giveaway is 1.
const char* variant_name(Variant v, int giveaway = 0);
