/*
 * Finds a rule-set row by exact, case-sensitive name, and a name by Variant code.
 */
#include "position/variants.h"

#include <cstring>

const RuleSet* variant_named(const char* name) {
    for (const RuleSet* r : VARIANT_NAMES)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

const char* variant_name(Variant v, int giveaway) { return rules_of(v, giveaway).name; }
