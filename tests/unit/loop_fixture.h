// Resets the game and the loop's modes to their start-up values, and feeds
// single lines to the command loop, for the loop and command tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interface/commands.h"
#include "interface/game.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "search/search.h"

inline void reset_loop_state() {
    init_zobrist();
    variant = NORMAL;
    giveaway = 0;
    set_piece_values(NORMAL);
    init_game();
    compute_hash();
    game_ply = 0;
    hash_history[0] = hash;
    xboard_mode = 0;
    computer_side = BLACK;
    post_thinking = 0;
    force_mode = 0;
    edit_mode = 0;
    auto_mode = 0;
    analyze_mode = 0;
    pondering = 0;
    moves_per_tc = 40;
    tc_minutes = 5;
    tc_seconds = 0;
    tc_increment = 0;
    time_left = 30000;
    opp_time_left = 0;
    fixed_move_time = 0;
    time_bank = 0;
    max_depth = 40;
    own_rating = opp_rating = 2000;
    pn_root_black = 0;
}

// Feeds one line as the loop does; returns what it printed.
inline std::string run_line(const char* text) {
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text);
    testing::internal::CaptureStdout();
    process_line(line);
    return testing::internal::GetCapturedStdout();
}
