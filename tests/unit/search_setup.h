// Search fixtures: small fresh tables and quiet, unlimited search settings.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "eval/eval.h"
#include "interface/game.h"
#include "interface/options.h"
#include "interface/report.h"
#include "partner/partner.h"
#include "position/attacks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position_setup.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

constexpr int TEST_TT_SIZE = 1 << 16;

// Chooses the search profile as the option Search does: 1 when the name is
// taken, else 0 with the reason in why (when given).
// The move is one of the position's legal moves.
inline bool is_legal(const Move& m) {
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    for (int i = 0; i < count; i++) {
        if (!same_move(list[i], m)) continue;
        make_move(list, i);
        const int ok = check_legal(list, i, checked);
        unmake_move(list, i);
        if (ok) return true;
    }
    return false;
}

inline int choose_profile(const char* name, char* why = nullptr) {
    char reason[OPTION_REASON_SIZE];
    return set_engine_option(FOR_UCI | FOR_XBOARD, "Search", name, why ? why : reason);
}

// Allocates zeroed tables of TEST_TT_SIZE entries (the size messages are
// swallowed).
inline void fresh_tables() {
    testing::internal::CaptureStdout();
    tt_size = TEST_TT_SIZE;
    alloc_tt();
    testing::internal::GetCapturedStdout();
}

// Console mode (input never polled), no clock limit, no pondering.
inline void quiet_search_settings(int depth_limit = 40) {
    use_xboard_mode(0);
    post_thinking = 0;
    pondering = 0;
    analyze_mode = 0;
    play_fast = 0;
    fixed_move_time = 0;
    time_budget = 1000000;
    max_depth = depth_limit;
    search_start = read_clock();
    stop_search = 0;
    game_result = RESULT_NONE;
    root_fail_low = 0;
    time_extended = 0;
    following_pv = 0;
}

// Resets killers, history, the principal variation and the counters.
inline void clear_search_state() {
    for (int p = 0; p < MAX_PLY; p++) {
        for (int j = 0; j < MAX_PLY; j++) pv_table[p][j] = dummy_move;
        pv_len[p] = 0;
        killer1[p] = killer2[p] = killer3[p] = dummy_move;
        killer1_hits[p] = killer2_hits[p] = killer3_hits[p] = 0;
        check_at[p] = 0;
        path[p] = dummy_move;
    }
    std::memset(history_table, 0, sizeof history_table);
    std::memset(root_move_nodes, 0, sizeof root_move_nodes);
    reset_search_stats();
}

// Prepares a direct call of search or qsearch as a child of the root:
// ply 2, the node's check status and the history slot set.
inline void as_child_of_root(int iteration = 4) {
    ply = 2;
    iter_depth = iteration;
    check_at[2] = in_check();
    path[2] = dummy_move;
    path[2].captured = EMPTY;
    hash_history[game_ply + 1] = hash;
}

// What a search to a fixed depth returned: best move, its score, nodes.
struct Outcome {
    Move move;
    int score;
    long nodes;
};

// Thinks to a fixed depth with fresh tables, the output swallowed.
inline Outcome think_to_depth(int depth) {
    fresh_tables();
    clear_search_state();
    quiet_search_settings(depth);
    fixed_move_time = 10000000;
    testing::internal::CaptureStdout();
    Move m = think();
    testing::internal::GetCapturedStdout();
    Outcome o{m, root_best_score, node_count};
    fixed_move_time = 0;
    game_result = RESULT_NONE;
    ply = 0;
    return o;
}
