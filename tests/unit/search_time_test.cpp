#include <gtest/gtest.h>

#include "interface/game.h"
#include "position/board.h"
#include "search/timecontrol.h"

namespace {

struct Clock {
    Variant v;
    int xboard;
    int moves, minutes, seconds, increment;
    int left, opp_left, bank;
    int expected, bank_after;
};

TEST(AllocateTime, Examples) {
    const Clock cases[] = {
        // level 40 5 0, empty bank and 1000 banked
        {NORMAL, 1, 40, 5, 0, 0, 30000, 30000, 0, 650, 0},
        {NORMAL, 1, 40, 5, 0, 0, 30000, 30000, 1000, 1350, 300},
        // level 0 2 0: diff exactly 0.2 of the opponent's clock gives d 30
        {NORMAL, 1, 0, 2, 0, 0, 12000, 15000, 0, 400, 0},
        {NORMAL, 1, 0, 2, 0, 0, 12000, 15001, 0, 300, 0},
        // 10 minutes, equal clocks well below the base time: d stays 20
        {NORMAL, 1, 0, 10, 0, 0, 10000, 10000, 0, 500, 0},
        // ahead on the clock: smaller divisor (in xboard mode only)
        {NORMAL, 1, 0, 10, 0, 0, 10000, 7000, 0, 1000, 0},
        {NORMAL, 1, 0, 10, 0, 0, 10000, 8500, 0, 666, 0},
        {NORMAL, 0, 0, 10, 0, 0, 10000, 7000, 0, 500, 0},
        {SUICIDE, 0, 0, 10, 0, 0, 10000, 10000, 0, 1000, 0},
        {LOSERS, 0, 0, 10, 0, 0, 10000, 10000, 0, 666, 0},
        // increment added in full, or two thirds of it, or not at all
        {NORMAL, 0, 0, 10, 0, 12, 10000, 10000, 0, 512, 0},
        {NORMAL, 0, 0, 10, 0, 300, 1000, 1000, 0, 350, 0},
        {NORMAL, 0, 0, 10, 0, 300, 600, 600, 0, 230, 0},
        {NORMAL, 0, 0, 10, 0, 300, 300, 300, 0, 15, 0},
        // bughouse: a quarter, an eighth when the opponent is ahead or short
        {CRAZYHOUSE, 0, 0, 10, 0, 0, 12000, 1400, 0, 600, 0},
        {BUGHOUSE, 0, 0, 10, 0, 0, 12000, 1400, 0, 75, 0},
        {BUGHOUSE, 0, 0, 10, 0, 0, 12000, 12000, 0, 150, 0},
        {BUGHOUSE, 0, 0, 10, 0, 0, 12000, 12001, 0, 75, 0},
        // moves per control: the clock only caps the plan at half of it
        {NORMAL, 1, 30, 0, 45, 0, 100000, 5, 0, 75, 0},
        {NORMAL, 1, 30, 0, 45, 0, 60, 100000, 0, 30, 0},
        {NORMAL, 1, 30, 0, 45, 0, 0, 100000, 0, 0, 0},
        // level 40 0:30: half the per-move share instead of a negative plan
        {NORMAL, 1, 40, 0, 30, 0, 3000, 3000, 0, 37, 0},
    };
    for (const auto& c : cases) {
        variant = c.v;
        xboard_mode = c.xboard;
        moves_per_tc = c.moves;
        tc_minutes = c.minutes;
        tc_seconds = c.seconds;
        tc_increment = c.increment;
        time_left = c.left;
        opp_time_left = c.opp_left;
        time_bank = c.bank;
        EXPECT_EQ(allocate_time(), c.expected) << "variant " << c.v << " left " << c.left << " opp "
                                               << c.opp_left << " moves " << c.moves;
        EXPECT_EQ(time_bank, c.bank_after);
    }
    variant = NORMAL;
    xboard_mode = 0;
    time_bank = 0;
}

// Absurd clocks (level 1 806213, huge increments, a bank filled over many
// moves) keep the bank and the plan within int: the sums used to overflow.
TEST(AllocateTime, AbsurdClocksStayInRange) {
    time_bank = 0;
    for (int i = 0; i < 4; i++) bank_time(630000000LL + 1350000000LL);
    EXPECT_EQ(time_bank, TIME_BANK_LIMIT);
    bank_time(-5LL * TIME_BANK_LIMIT);
    EXPECT_EQ(time_bank, -TIME_BANK_LIMIT);
    variant = NORMAL;
    xboard_mode = 1;
    moves_per_tc = 1;
    tc_minutes = 806213;
    tc_seconds = 0;
    tc_increment = 0;
    time_left = opp_time_left = 2000000000;
    time_bank = TIME_BANK_LIMIT;
    const int t = allocate_time();
    EXPECT_GT(t, 0);
    EXPECT_LE(t, TIME_BANK_LIMIT);
    xboard_mode = 0;
    time_bank = 0;
}

TEST(Clock, ElapsedCentiseconds) {
    struct Case {
        TimeStamp now, then;
        int cs;
    } cases[] = {
        {{5, 990}, {4, 5}, 198},
        {{5, 3}, {4, 998}, 1},  // -995 / 10 truncates toward zero
        {{10, 0}, {10, 0}, 0},
        {{100, 9}, {0, 0}, 10000},
    };
    for (const auto& c : cases) EXPECT_EQ(elapsed_cs(c.now, c.then), c.cs);
}

TEST(Clock, WallClockAdvancesInMilliseconds) {
    TimeStamp a = read_clock();
    EXPECT_GE(a.milliseconds, 0);
    EXPECT_LT(a.milliseconds, 1000);
    EXPECT_GT(a.seconds, 1700000000L);
    TimeStamp b = read_clock();
    EXPECT_GE(elapsed_cs(b, a), 0);
}

}  // namespace
