// Resets the game and the loop's modes to their start-up values, and feeds
// single lines to the command loop, for the loop and command tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interface/commands.h"
#include "interface/game.h"
#include "interface/report.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "search/search.h"

inline void reset_loop_state() {
    init_zobrist();
    giveaway = 0;
    reset_game(0);
    hash_history[0] = hash;
    use_xboard_mode(0);
    post_thinking = 0;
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
    time_bank = 0;
    max_depth = 40;
}

// Feeds one line as the loop does; returns what it printed.
inline std::string run_line(const char* text) {
    char line[LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text);
    testing::internal::CaptureStdout();
    process_line(line);
    return testing::internal::GetCapturedStdout();
}
