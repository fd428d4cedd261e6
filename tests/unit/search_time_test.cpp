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
        clock_rules.opponent_clock = c.xboard;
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
    clock_rules.opponent_clock = 0;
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
    clock_rules.opponent_clock = 1;
    moves_per_tc = 1;
    tc_minutes = 806213;
    tc_seconds = 0;
    tc_increment = 0;
    time_left = opp_time_left = 2000000000;
    time_bank = TIME_BANK_LIMIT;
    const int t = allocate_time();
    EXPECT_GT(t, 0);
    EXPECT_LE(t, TIME_BANK_LIMIT);
    clock_rules.opponent_clock = 0;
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

// A fixed time is the ceiling of the whole move; a clock's plan gets a
// reserve of at most another plan and a quarter of the clock, never past
// three quarters of it.
TEST(MoveCeiling, FixedTimeAndClock) {
    struct Case {
        int plan, fixed, left, ceiling;
    } cases[] = {
        {100, 1, 30000, 100},  {70, 1, 0, 70},        // st / movetime
        {500, 0, 10000, 1000}, {500, 0, 1200, 800},   // another plan, or a quarter of the clock
        {300, 0, 400, 300},    {20, 0, 0, 20},        // three quarters of the clock at most
        {MOVE_UNLIMITED - 5, 0, 2000000000, MOVE_UNLIMITED - 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(move_ceiling_for(c.plan, c.fixed, c.left), c.ceiling) << c.plan << " " << c.left;
}

// Each pass of a think gets at most what is left of the ceiling, and a
// quarter of that stays for the proof-number check of its move.
TEST(MoveCeiling, PassBudgets) {
    struct Case {
        int budget, remaining;
        bool check;
        int expected;
    } cases[] = {
        {100, 100, false, 100}, {100, 100, true, 75}, {100, 60, false, 60}, {50, 400, true, 50},
        {66, 0, true, 0},       {66, -7, false, 0},  {999999, MOVE_UNLIMITED, true, 999999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pass_budget(c.budget, c.remaining, c.check), c.expected) << c.budget << " " << c.remaining;
}

// Move Overhead comes off a budget in whole centiseconds (rounded up),
// leaving at least one.
TEST(MoveCeiling, OverheadComesOffTheBudget) {
    const int saved = move_overhead_ms;
    struct Case {
        int overhead_ms, cs, expected;
    } cases[] = {{10, 100, 99}, {0, 100, 100}, {15, 100, 98}, {5000, 100, 1}, {10, 1, 1}};
    for (const auto& c : cases) {
        move_overhead_ms = c.overhead_ms;
        EXPECT_EQ(less_overhead(c.cs), c.expected) << c.overhead_ms << " " << c.cs;
    }
    move_overhead_ms = saved;
}

// "st" keeps no new iteration after 70 % of its time; a UCI "movetime" is
// spent to the end.
TEST(MoveCeiling, UciMovetimeIsSpentInFull) {
    fixed_move_time = 100;
    clock_rules.fixed_time_whole = 0;
    EXPECT_DOUBLE_EQ(iteration_limit(100), 70);
    clock_rules.fixed_time_whole = 1;
    EXPECT_DOUBLE_EQ(iteration_limit(99), 99);
    fixed_move_time = 0;  // a UCI clock keeps the share
    EXPECT_DOUBLE_EQ(iteration_limit(100), 70);
    clock_rules.fixed_time_whole = 0;
}

// A game played to move 150 on the modern plan: spending the hard limit on
// every move never flags (in sudden death without increment, where every
// move costs something, for 60 moves), and spending a little more than the
// soft limit uses the increment (little is left) without flagging either.
// Clocks in centiseconds; the overhead (10 ms) is spent on top of every move.
TEST(ModernTimePlan, NeverFlagsAndSpendsTheIncrement) {
    struct Control {
        const char* name;
        int base, increment, moves_per_control;
        int most_left_at_end;  // after 150 moves at about the soft limit
    } controls[] = {
        {"10 s + 0.1 s", 1000, 10, 0, 100},  {"8 s + 0.8 s", 800, 80, 0, 400},
        {"40 moves in 10 s", 1000, 0, 40, 1000}, {"1 s + 0.03 s", 100, 3, 0, 50},
        {"5 min", 30000, 0, 0, 6000},         {"2 moves in 1 s", 100, 0, 2, 100},
    };
    const int overhead = 1;
    for (const auto& c : controls) {
        for (int greedy = 0; greedy < 2; greedy++) {
            int left = c.base;
            const int moves = greedy && !c.increment && !c.moves_per_control ? 60 : 150;
            for (int move = 0; move < moves; move++) {
                const int to_go = c.moves_per_control ? c.moves_per_control - move % c.moves_per_control : 0;
                const TimePlan plan = modern_time_plan(left, c.increment, to_go, c.base, overhead);
                ASSERT_GE(plan.soft, 1);
                ASSERT_LE(plan.soft, plan.hard);
                const int spent = greedy ? plan.hard : plan.soft + plan.soft / 4;
                left -= (spent < plan.hard ? spent : plan.hard) + overhead;
                ASSERT_GT(left, 0) << c.name << (greedy ? " at the hard limit" : "") << ", move " << move;
                left += c.increment;
                if (c.moves_per_control && to_go == 1) left += c.base;
            }
            if (!greedy && !c.moves_per_control) {
                EXPECT_LE(left, c.most_left_at_end) << c.name;
            }
        }
    }
}

// The soft limit grows with recent changes of the best move and with a
// falling score, and shrinks for an obvious move.
TEST(ModernTimePlan, FactorsFollowTheIterations) {
    EXPECT_DOUBLE_EQ(modern_time_factor(0, 0, false), 1.0);
    EXPECT_GT(modern_time_factor(1, 0, false), modern_time_factor(0.5, 0, false));
    EXPECT_DOUBLE_EQ(modern_time_factor(5, 0, false), modern_time_factor(2, 0, false));  // capped
    EXPECT_GT(modern_time_factor(0, 80, false), modern_time_factor(0, 20, false));
    EXPECT_LT(modern_time_factor(0, -100, false), 1.0);
    EXPECT_LT(modern_time_factor(0, 0, true), modern_time_factor(0, 0, false));
    EXPECT_LE(modern_time_factor(100, 10000, false), 3.0);
    EXPECT_GE(modern_time_factor(0, -10000, true), 0.4);
}

}  // namespace
