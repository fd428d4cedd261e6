/*
 * Holds the table of engine options and the code that checks, applies and lists them. A change
 * enters through set_engine_option, which finds the row, has canonical_value turn the text into
 * one fixed form and passes that to the row's setter, so the setters do no checking of their own.
 * The two print functions walk the same table and show each value through its getter. Hash is the
 * exception in timing: its setter only notes a size, while set_table_megabytes does the resizing.
 */
#include "interface/options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "book/textbook.h"
#include "eval/eval.h"
#include "eval/nnue.h"
#include "interface/commands.h"
#include "interface/config.h"
#include "position/board.h"
#include "position/notation.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"
#include "search/search.h"
#include "search/strength.h"

int pending_hash_mb;

namespace {

constexpr long MEGABYTE = 1L << 20;
// The default configuration's split: 3 transposition-table entries (each
// index holds the two main tables and the quiescence table) to 2
// evaluation-cache entries.
constexpr int TT_SHARE = 3, ECACHE_SHARE = 2;
// Bytes of the smallest block that keeps the split: 3 table entries and 2 cache entries. Sizes are
// worked out in whole blocks, so the ratio stays exact; 1000 blocks give 3000 and 2000 entries.
constexpr long SPLIT_UNIT = TT_SHARE * static_cast<long>(sizeof(TTLine)) + ECACHE_SHARE * static_cast<long>(sizeof(ECacheEntry));

// Whether the tables could be loaded at all (they are looked for again when
// switched on).
int tables_on_disk = -1;
// Why the last setter refused its value, when it says.
const char* refusal;

const char* check_text(int on) { return on ? "true" : "false"; }

// The text lives in one static buffer that the next call overwrites, so a caller must use or copy
// it before asking for another number.
const char* number_text(int v) {
    static char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

// ---- the values and setters of the table ----

// UCI calls the normal rules "chess"; the other rule sets keep their names.
constexpr const char* UCI_NORMAL = "chess";

const char* variant_value() { return variant == NORMAL ? UCI_NORMAL : variant_name(variant, giveaway); }

// A new game of the rule set from its initial position.
int set_variant_option(const char* value) {
    // The rule sets know this name, but here the normal rules go by "chess" alone, so it is
    // refused before that word is translated for variant_named.
    if (std::strcmp(value, "normal") == 0) return 0;
    const RuleSet* n = variant_named(std::strcmp(value, UCI_NORMAL) == 0 ? "normal" : value);
    if (!n) return 0;
    // Only suicide takes its giveaway flag from the chosen name, since both names share one
    // variant; any other rule set passes the current flag on unchanged.
    new_game(n->variant, n->variant == SUICIDE ? n->giveaway : giveaway, 1);
    return 1;
}

// The button empties the tables as a new game does; the game goes on.
const char* no_value() { return ""; }
int clear_hash(const char*) {
    clear_search_memory();
    return 1;
}

// A size still waiting to be applied is shown in preference to the allocated one, so the interface
// reads back what it set.
const char* hash_value() { return number_text(pending_hash_mb ? pending_hash_mb : table_megabytes()); }

// Only records the size. The row's minimum of 1 keeps a real request apart from 0, which means
// that nothing is waiting.
int set_hash_option(const char* value) {
    pending_hash_mb = std::atoi(value);
    return 1;
}

const char* ponder_value() { return check_text(ponder_enabled); }
// A plain comparison with "true" is enough here and in the other check setters, because
// canonical_value has already turned "1", "on" or "TRUE" into it.
int set_ponder(const char* value) {
    ponder_enabled = std::strcmp(value, "true") == 0;
    return 1;
}

const char* multi_pv_value() { return number_text(multi_pv); }
int set_multi_pv(const char* value) {
    multi_pv = std::atoi(value);
    return 1;
}

const char* book_value() { return check_text(books_enabled); }
int set_book(const char* value) {
    books_enabled = std::strcmp(value, "true") == 0;
    return 1;
}

const char* learning_value() { return check_text(learning_enabled); }
int set_learning(const char* value) {
    learning_enabled = std::strcmp(value, "true") == 0;
    return 1;
}

const char* tables_value() { return check_text(stb_loaded); }
// tables_on_disk is -1 while unknown, 0 after a failed load and 1 once loaded. Switching off with
// loaded tables notes 1 and clears only stb_loaded, so switching on again needs no second load.
// After a 0 each attempt calls stb_preload again, which lets tables made in the meantime be found.
int set_tables(const char* value) {
    if (std::strcmp(value, "true") != 0) {
        if (tables_on_disk < 0) tables_on_disk = stb_loaded;
        stb_loaded = 0;
        return 1;
    }
    if (tables_on_disk <= 0) tables_on_disk = stb_preload() ? 1 : 0;
    stb_loaded = tables_on_disk;
    if (!stb_loaded) refusal = "no suicide tables in stb/ ('buildegtb' makes them)";
    return stb_loaded;
}

// The profile the Search option chose; while the strength limit is on, the
// level's own profile plays instead (the one it was calibrated with).
int chosen_profile = PROFILE_CLASSIC;

// Derives the profile in force from chosen_profile, strength_limited and strength_elo, so each
// setter that changes one of them must call it. chosen_profile itself is left alone, and switching
// the limit off brings the user's choice back. nnue_sync runs last, after nnue_profile has its new
// value.
void apply_search_profile() {
    search_profile = strength_limited ? strength_profile(strength_elo) : chosen_profile;
    nnue_profile = search_profile == PROFILE_MODERN;
    nnue_sync();
}

const char* search_value() { return chosen_profile == PROFILE_MODERN ? "modern" : "classic"; }
int set_search_option(const char* value) {
    chosen_profile = std::strcmp(value, "modern") == 0 ? PROFILE_MODERN : PROFILE_CLASSIC;
    apply_search_profile();
    return 1;
}

const char* overhead_value() { return number_text(move_overhead_ms); }
int set_overhead(const char* value) {
    move_overhead_ms = std::atoi(value);
    return 1;
}

const char* nnue_value() { return check_text(use_nnue); }
int set_nnue(const char* value) {
    use_nnue = std::strcmp(value, "true") == 0;
    nnue_sync();
    return 1;
}

const char* limit_strength_value() { return check_text(strength_limited); }
int set_limit_strength(const char* value) {
    strength_limited = std::strcmp(value, "true") == 0;
    apply_search_profile();
    return 1;
}

const char* elo_value() { return number_text(strength_elo); }
// With the limit off the new rating is only stored, and the call below settles on chosen_profile
// again.
int set_elo(const char* value) {
    strength_elo = std::atoi(value);
    apply_search_profile();
    return 1;
}

// ---- checking a value against the row ----

bool same_nocase(const char* a, const char* b) { return compare_nocase(a, b) == 0; }

// The canonical text of value for row o into out; 0 with the reason when it
// does not fit.
int canonical_value(const EngineOption& o, const char* value, char* out, size_t size, char* why) {
    switch (o.kind) {
    case OPTION_CHECK:
        if (same_nocase(value, "true") || same_nocase(value, "1") || same_nocase(value, "on")) {
            std::snprintf(out, size, "true");
            return 1;
        }
        if (same_nocase(value, "false") || same_nocase(value, "0") || same_nocase(value, "off")) {
            std::snprintf(out, size, "false");
            return 1;
        }
        std::snprintf(why, OPTION_REASON_SIZE, "%s takes true or false, not '%s'", o.name, value);
        return 0;
    case OPTION_SPIN: {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(value, &end, 10);
        // The tests catch, in turn, text without digits (also an empty one), trailing characters
        // as in "16x", a number too large for long, and one outside the row's range. Leading
        // blanks or a plus sign pass strtol, but the number is printed afresh, so "+16" reaches
        // the setter as "16".
        if (end == value || *end != '\0' || errno != 0 || v < o.min || v > o.max) {
            std::snprintf(why, OPTION_REASON_SIZE, "%s takes a whole number from %d to %d, not '%s'", o.name,
                          o.min, o.max, value);
            return 0;
        }
        std::snprintf(out, size, "%ld", v);
        return 1;
    }
    case OPTION_COMBO: {
        const char* c = o.choices;
        // Goes through the blank-separated choices and copies out the table's own spelling on a
        // match, so the setters can compare exactly: "Modern" becomes "modern".
        while (*c) {
            size_t n = std::strcspn(c, " ");
            char choice[64];
            std::snprintf(choice, sizeof choice, "%.*s", static_cast<int>(n), c);
            if (same_nocase(choice, value)) {
                std::snprintf(out, size, "%s", choice);
                return 1;
            }
            c += n;
            while (*c == ' ') c++;
        }
        // The profile is refused in the words the command line has always used.
        if (o.set == set_search_option)
            std::snprintf(why, OPTION_REASON_SIZE, "unknown search profile '%s' (classic or modern)", value);
        else std::snprintf(why, OPTION_REASON_SIZE, "%s takes one of %s, not '%s'", o.name, o.choices, value);
        return 0;
    }
    case OPTION_BUTTON:
        // A button has no value: whatever comes with it is ignored.
        std::snprintf(out, size, "%s", "");
        return 1;
    }
    // Reached only for a kind outside the enum; why is not written then.
    return 0;
}

}  // namespace

// Columns follow EngineOption: name, kind, protocols, min, max, choices, getter, setter, default.
// The 0 as Hash's maximum is a placeholder that option_max replaces. A default goes straight to
// the setter, so it must be in canonical form, "true" and not "on". Start-up applies the defaults
// from top to bottom; the profile comes out right in any order, because Search, UCI_LimitStrength
// and UCI_Elo each derive it again.
const EngineOption ENGINE_OPTIONS[] = {
    {"UCI_Variant", OPTION_COMBO, FOR_UCI, 0, 0, "chess crazyhouse bughouse suicide giveaway losers", variant_value,
     set_variant_option, nullptr},
    {"Hash", OPTION_SPIN, FOR_UCI, 1, 0, "", hash_value, set_hash_option, nullptr},
    {"Ponder", OPTION_CHECK, FOR_UCI, 0, 0, "", ponder_value, set_ponder, "true"},
    {"MultiPV", OPTION_SPIN, FOR_UCI | FOR_XBOARD, 1, MAX_MULTI_PV, "", multi_pv_value, set_multi_pv, "1"},
    {"OwnBook", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", book_value, set_book, "true"},
    {"Learning", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", learning_value, set_learning, nullptr},
    {"SuicideTables", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", tables_value, set_tables, nullptr},
    {"Search", OPTION_COMBO, FOR_UCI | FOR_XBOARD, 0, 0, "classic modern", search_value, set_search_option, "classic"},
    {"Clear Hash", OPTION_BUTTON, FOR_UCI | FOR_XBOARD, 0, 0, "", no_value, clear_hash, nullptr},
    {"Move Overhead", OPTION_SPIN, FOR_UCI | FOR_XBOARD, 0, MOVE_OVERHEAD_MAX, "", overhead_value, set_overhead, "10"},
    {"UseNNUE", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", nnue_value, set_nnue, "true"},
    {"UCI_LimitStrength", OPTION_CHECK, FOR_UCI | FOR_XBOARD, 0, 0, "", limit_strength_value, set_limit_strength, "false"},
    {"UCI_Elo", OPTION_SPIN, FOR_UCI | FOR_XBOARD, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, "", elo_value, set_elo, "1600"},
};
const int ENGINE_OPTION_COUNT = static_cast<int>(sizeof ENGINE_OPTIONS / sizeof ENGINE_OPTIONS[0]);

namespace {

// The spin bounds that depend on the build ("Hash": the largest tables).
int option_max(const EngineOption& o) { return o.set == set_hash_option ? max_table_megabytes() : o.max; }

}  // namespace

int set_engine_option(int protocol, const char* name, const char* value, char* why) {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        // A copy, because the table is const and the maximum has to be filled in before the range
        // check.
        EngineOption o = ENGINE_OPTIONS[i];
        if (!(o.protocols & protocol) || !same_nocase(o.name, name)) continue;
        o.max = option_max(o);
        char text[64];
        if (!canonical_value(o, value, text, sizeof text, why)) return 0;
        // Cleared before each setter runs, so that a reason left by an earlier refusal cannot end
        // up in this message.
        refusal = nullptr;
        if (!o.set(text)) {
            std::snprintf(why, OPTION_REASON_SIZE, "%s cannot be set to %s%s%s", o.name, text, refusal ? ": " : "",
                          refusal ? refusal : "");
            return 0;
        }
        return 1;
    }
    std::snprintf(why, OPTION_REASON_SIZE, "no option '%s'", name);
    return 0;
}

// The rc defaults are set before the table's. Rows with a null default are passed over, so their
// settings keep what they have.
void set_default_settings() {
    set_rc_defaults();
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++)
        if (ENGINE_OPTIONS[i].default_value) ENGINE_OPTIONS[i].set(ENGINE_OPTIONS[i].default_value);
}

// What is printed as the default is the current value from the getter, not default_value. Rows
// without a start-up default, such as Hash, thus have one to show, and a changed setting is listed
// as changed.
void print_uci_options(FILE* out) {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        const EngineOption& o = ENGINE_OPTIONS[i];
        if (!(o.protocols & FOR_UCI)) continue;
        switch (o.kind) {
        case OPTION_CHECK: std::fprintf(out, "option name %s type check default %s\n", o.name, o.value()); break;
        case OPTION_SPIN:
            std::fprintf(out, "option name %s type spin default %s min %d max %d\n", o.name, o.value(), o.min,
                         option_max(o));
            break;
        case OPTION_COMBO: {
            std::fprintf(out, "option name %s type combo default %s", o.name, o.value());
            // Each word of the choices becomes its own "var": "classic modern" gives " var classic
            // var modern".
            for (const char* c = o.choices; *c;) {
                size_t n = std::strcspn(c, " ");
                std::fprintf(out, " var %.*s", static_cast<int>(n), c);
                c += n;
                while (*c == ' ') c++;
            }
            std::fprintf(out, "\n");
            break;
        }
        case OPTION_BUTTON: std::fprintf(out, "option name %s type button\n", o.name); break;
        }
    }
}

// Lists the rows marked FOR_XBOARD, which leaves out UCI_Variant, Hash and Ponder. A check is
// written as 1 or 0 here, unlike the words true and false of UCI.
void print_xboard_option_features(FILE* out) {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++) {
        const EngineOption& o = ENGINE_OPTIONS[i];
        if (!(o.protocols & FOR_XBOARD)) continue;
        switch (o.kind) {
        case OPTION_CHECK:
            std::fprintf(out, "feature option=\"%s -check %d\"\n", o.name, std::strcmp(o.value(), "true") == 0);
            break;
        case OPTION_SPIN:
            std::fprintf(out, "feature option=\"%s -spin %s %d %d\"\n", o.name, o.value(), o.min, option_max(o));
            break;
        case OPTION_COMBO: {
            // The current choice is marked with an asterisk.
            std::fprintf(out, "feature option=\"%s -combo", o.name);
            const char* now = o.value();
            for (const char* c = o.choices; *c;) {
                size_t n = std::strcspn(c, " ");
                // The choice is not terminated at its end, so the lengths are compared as well;
                // otherwise a choice that merely begins with the current value would be marked
                // too.
                const bool current = std::strlen(now) == n && std::strncmp(now, c, n) == 0;
                // The separator goes before every choice but the first, which is known by c still
                // standing at the start of the string.
                std::fprintf(out, "%s %s%.*s", c == o.choices ? "" : " ///", current ? "*" : "", static_cast<int>(n), c);
                c += n;
                while (*c == ' ') c++;
            }
            std::fprintf(out, "\"\n");
            break;
        }
        case OPTION_BUTTON: std::fprintf(out, "feature option=\"%s -button\"\n", o.name); break;
        }
    }
}

// Rounds to the nearest megabyte, because set_table_megabytes cuts a request down to whole blocks:
// tables of 15.9 MB still read as 16. The result is at least 1, the lowest value Hash accepts.
int table_megabytes() {
    const long bytes = static_cast<long>(tt_size) * static_cast<long>(sizeof(TTLine)) +
                       static_cast<long>(ecache_size) * static_cast<long>(sizeof(ECacheEntry));
    const long mb = (bytes + MEGABYTE / 2) / MEGABYTE;
    return mb < 1 ? 1 : static_cast<int>(mb);
}

// The table that reaches its limit first decides the number of blocks. Rounding down to whole
// megabytes means that the size returned fits both limits when it is converted back.
int max_table_megabytes() {
    long units = MAX_TT_SIZE / TT_SHARE;
    if (MAX_ECACHE_SIZE / ECACHE_SHARE < units) units = MAX_ECACHE_SIZE / ECACHE_SHARE;
    const long mb = units * SPLIT_UNIT / MEGABYTE;
    return mb > INT_MAX ? INT_MAX : static_cast<int>(mb);
}

int set_table_megabytes(int mb, char* why) {
    if (mb < 1 || mb > max_table_megabytes()) {
        std::snprintf(why, OPTION_REASON_SIZE, "table size %d MB is outside 1 to %d", mb, max_table_megabytes());
        return 0;
    }
    // MEGABYTE is a long, so the product is not computed in int. The division rounds down, so the
    // two tables together never exceed mb, and the range check above keeps both counts within
    // their limits.
    const long units = mb * MEGABYTE / SPLIT_UNIT;
    const int tt_entries = static_cast<int>(units * TT_SHARE);
    const int ecache_entries = static_cast<int>(units * ECACHE_SHARE);
    // An unchanged size returns before either table is touched.
    if (tt_entries == tt_size && ecache_entries == ecache_size) return 1;
    if (!resize_tt(tt_entries)) {
        std::snprintf(why, OPTION_REASON_SIZE, "no memory for %d MB of tables; the old ones are kept", mb);
        return 0;
    }
    if (!resize_ecache(ecache_entries)) {
        std::snprintf(why, OPTION_REASON_SIZE, "no memory for the evaluation cache of %d MB; the old one is kept", mb);
        return 0;
    }
    return 1;
}
