/*
 * Translates between rule sets and their names by scanning one table.
 */
#include "position/variants.h"

#include <cstring>

const VariantName* variant_named(const char* name) {
    for (const VariantName& n : VARIANT_NAMES)
        if (std::strcmp(n.name, name) == 0) return &n;
    return nullptr;
}

const char* variant_name(Variant v, int giveaway) {
    // giveaway is compared as 0 unless the rule set is suicide.
    for (const VariantName& n : VARIANT_NAMES)
        if (n.variant == v && n.giveaway == (v == SUICIDE && giveaway ? 1 : 0)) return n.name;
    return "normal";
}
