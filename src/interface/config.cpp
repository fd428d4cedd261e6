#include "interface/config.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "eval/crazyhouse.h"
#include "eval/eval.h"
#include "interface/commands.h"
#include "interface/game.h"
#include "platform/files.h"
#include "platform/protocol_out.h"
#include "proof/pn.h"
#include "search/search.h"
#include "search/tt.h"

int learning_enabled;
// The fingerprint of the defaults without a file: 2 + 4 + 8 + 32 + 64 = 110, for hand scaling, a
// scale of 1.0, drop reduction, futility and king patterns.
char rc_fingerprint[RC_FINGERPRINT_SIZE] = "110";

namespace {

void parse_float(const char* text, float* out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return;
    // Infinity, NaN and huge numbers of either sign all become 1e30, which converts to float
    // without overflow.
    if (!std::isfinite(v) || v > 1e30 || v < -1e30) v = 1e30;  // refused below
    *out = static_cast<float>(v);
}

// Reads up to n integers separated by blanks into row; stops at the first
// text that is not a number.
void parse_row(const char* text, int* row, int n) {
    // Columns the line does not supply keep the 0 that read_values stored beforehand.
    for (int i = 0; i < n; i++)
        if (!read_number(&text, &row[i])) return;
}

// The next value line: comment lines are skipped; at the end of the file
// the buffer keeps the last line read, which then stands for the item.
// *number counts the lines read so far (the number of the line in line).
void next_value_line(FILE* f, char* line, int* number) {
    // Read into a separate buffer, so that a failed read at the end of the file leaves the
    // previous content of line intact.
    char next[LINE_SIZE];
    while (read_line(f, next, LINE_SIZE)) {
        ++*number;
        std::snprintf(line, LINE_SIZE, "%s", next);
        // Only lines beginning with "#" are skipped. An empty line counts as a value line, and its
        // item then keeps its preset 0.
        if (line[0] != '#') return;
    }
}

// A table size of kolvo.rc: from 1 to max.
struct Size {
    int* value;
    int max;
    int default_value;
    const char* what;
};

// A switch of kolvo.rc: 0 or 1.
struct Switch {
    int* value;
    int default_value;
    const char* what;
};

// The settings in the order of kolvo.rc's lines, each with its default
// (taken when there is no kolvo.rc, or for a value refused in it).
const Size SIZES[] = {
    {&tt_size, MAX_TT_SIZE, 300000, "transposition table size"},
    {&ecache_size, MAX_ECACHE_SIZE, 200000, "eval cache size"},
    {&pn_max_nodes, MAX_PN_NODES, 200000, "proof-number node count"},
};
constexpr float DEFAULT_ZH_SCALE = 1.0f;
const Switch SWITCHES[] = {
    {&zh_hand_scaling, DEFAULT_ZH_HAND_SCALING, "crazyhouse hand scaling switch"},
    {&opt_drop_reduction, DEFAULT_DROP_REDUCTION, "drop reduction switch"},
    {&opt_drop_pruning, DEFAULT_DROP_PRUNING, "drop pruning switch"},
    {&learning_enabled, 0, "learning switch"},
    {&opt_futility, DEFAULT_FUTILITY, "futility switch"},
    {&opt_one_reply, DEFAULT_ONE_REPLY, "one-reply extension switch"},
    {&opt_recapture, DEFAULT_RECAPTURE, "recapture extension switch"},
    {&zh_king_patterns, DEFAULT_ZH_KING_PATTERNS, "crazyhouse king pattern switch"},
    {&zh_king_zone, DEFAULT_ZH_KING_ZONE, "crazyhouse king zone switch"},
};

// A switch is 0 or 1; anything else would also spill into the other weights
// of the fingerprint.
void check_switch(const Switch& s, int line_number) {
    if (*s.value == 0 || *s.value == 1) return;
    std::printf("kolvo.rc: line %d: %s %d refused (0 or 1 allowed); using %d.\n", line_number, s.what,
                *s.value, s.default_value);
    *s.value = s.default_value;
}

void check_size(const Size& s) {
    if (*s.value >= 1 && *s.value <= s.max) return;
    std::printf("kolvo.rc: %s %d refused (1 to %d allowed); using %d.\n", s.what, *s.value, s.max,
                s.default_value);
    *s.value = s.default_value;
}

// Out-of-range entries are clipped to the nearest limit, not replaced by a default, and one
// message covers the whole table.
void check_table(int* values, int n, const char* what) {
    int clipped = 0;
    for (int i = 0; i < n; i++) {
        if (values[i] > MAX_RC_TABLE_VALUE) values[i] = MAX_RC_TABLE_VALUE, clipped = 1;
        if (values[i] < -MAX_RC_TABLE_VALUE) values[i] = -MAX_RC_TABLE_VALUE, clipped = 1;
    }
    if (clipped)
        std::printf("kolvo.rc: %s values held to -%d..%d.\n", what, MAX_RC_TABLE_VALUE,
                    MAX_RC_TABLE_VALUE);
}

void read_values(FILE* f) {
    for (const Size& s : SIZES) *s.value = 0;
    zh_scale = 0.0f;
    for (const Switch& s : SWITCHES) *s.value = 0;
    for (auto& row : rc_zh_tropism)
        for (int& v : row) v = 0;
    for (auto& row : rc_king_zone_penalty)
        for (int& v : row) v = 0;

    char line[LINE_SIZE] = "";
    int number = 0;
    for (const Size& s : SIZES) {
        next_value_line(f, line, &number);
        const char* text = line;
        read_number(&text, s.value);
    }
    next_value_line(f, line, &number);
    parse_float(line, &zh_scale);
    for (const Switch& sw : SWITCHES) {
        next_value_line(f, line, &number);
        const char* text = line;
        read_number(&text, sw.value);
        check_switch(sw, number);
    }
    for (auto& row : rc_zh_tropism) {
        next_value_line(f, line, &number);
        parse_row(line, row, 7);
    }
    for (auto& row : rc_king_zone_penalty) {
        next_value_line(f, line, &number);
        parse_row(line, row, 9);
    }

    for (const Size& s : SIZES) check_size(s);
    if (!(zh_scale >= -MAX_ZH_SCALE && zh_scale <= MAX_ZH_SCALE)) {
        std::printf("kolvo.rc: crazyhouse scale factor %g refused (-%g to %g allowed); using %.1f.\n",
                    static_cast<double>(zh_scale), static_cast<double>(MAX_ZH_SCALE),
                    static_cast<double>(MAX_ZH_SCALE), static_cast<double>(DEFAULT_ZH_SCALE));
        zh_scale = DEFAULT_ZH_SCALE;
    }
    check_table(&rc_zh_tropism[0][0], 5 * 7, "tropism");
    check_table(&rc_king_zone_penalty[0][0], 15 * 9, "king-zone");
}

}  // namespace

void set_rc_defaults() {
    for (const Size& s : SIZES) *s.value = s.default_value;
    zh_scale = DEFAULT_ZH_SCALE;
    for (const Switch& s : SWITCHES) *s.value = s.default_value;
}

void read_rc_file() {
    char why[96];
    FILE* f = open_data_file(RC_FILE_NAME, why, sizeof why);
    if (!f && errno != ENOENT) {
        print_file_problem("%s %s: not read, the built-in settings are used.", RC_FILE_NAME, why);
        set_rc_defaults();
        rc_loaded = 0;
    } else if (f) {
        rc_loaded = 1;
        read_values(f);
        std::fclose(f);
    } else {
        std::printf("No configuration file!\n");
        set_rc_defaults();
        rc_loaded = 0;
    }

    // A weighted sum of switches that are each 0 or 1.
    const unsigned sum = static_cast<unsigned>(rc_loaded) +
                         2u * static_cast<unsigned>(zh_hand_scaling) +
                         4u * (zh_scale == DEFAULT_ZH_SCALE ? 1u : 0u) +
                         8u * static_cast<unsigned>(opt_drop_reduction) +
                         16u * static_cast<unsigned>(opt_drop_pruning) +
                         32u * static_cast<unsigned>(opt_futility) +
                         64u * static_cast<unsigned>(zh_king_patterns) +
                         128u * static_cast<unsigned>(zh_king_zone);
    std::snprintf(rc_fingerprint, sizeof rc_fingerprint, "%u", sum);

    init_zh_tables();
    alloc_tt();
    alloc_ecache();
}
