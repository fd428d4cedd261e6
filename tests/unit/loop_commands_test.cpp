/*
 * Drives the engine's text commands one line at a time and checks the global variables they change
 * and the text they print. The Commands tests start from reset_loop_state and send lines through
 * run, which passes them to the command loop and returns the captured output. The engine state is
 * global, so lines run within one test build on each other, and a test that needs independent
 * cases must reset between them. The last test leaves the command loop aside and reads a temporary
 * file through read_line.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "interface/commands.h"
#include "interface/game.h"
#include "interface/report.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "search/search.h"
#include "loop_fixture.h"

namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override { reset_loop_state(); }

    std::string run(const char* text) { return run_line(text); }
};

TEST_F(Commands, LevelBothForms) {
    run("level 40 5 0");
    EXPECT_EQ(moves_per_tc, 40);
    EXPECT_EQ(tc_minutes, 5);
    // Clocks count centiseconds: 5 minutes * 60 * 100 = 30000. The reset leaves opp_time_left at
    // 0, so the next check shows that the command sets both clocks.
    EXPECT_EQ(time_left, 30000);
    EXPECT_EQ(opp_time_left, 30000);

    // Nonzero values planted here make the zeros expected below prove that "level" clears a fixed
    // move time and the time bank.
    fixed_move_time = 500;
    time_bank = 77;
    run("level 0 2:30 12");
    EXPECT_EQ(moves_per_tc, 0);
    EXPECT_EQ(tc_minutes, 2);
    EXPECT_EQ(tc_seconds, 30);
    EXPECT_EQ(tc_increment, 12);
    // 2:30 is 150 seconds, hence 15000 centiseconds.
    EXPECT_EQ(time_left, 15000);
    EXPECT_EQ(opp_time_left, 15000);
    EXPECT_EQ(fixed_move_time, 0);
    EXPECT_EQ(time_bank, 0);

    // The other form clears the seconds again.
    run("level 40 1 0");
    EXPECT_EQ(tc_seconds, 0);
    EXPECT_EQ(time_left, 6000);
}

// Increments below a second, as XBoard and cutechess send them: the
// centiseconds are kept, the classic plan reads the whole seconds.
TEST_F(Commands, LevelIncrementWithFractions) {
    // One increment is checked in both units: 2.5 gives 250 centiseconds and 2 whole seconds, 0.05
    // gives 5 and 0, and a negative one counts as none.
    struct Case {
        const char* line;
        int increment_cs, increment_s;
    } cases[] = {
        {"level 0 0:10 0.1", 10, 0}, {"level 0 5 2.5", 250, 2}, {"level 0 5 2", 200, 2},
        {"level 0 1:30 0.05", 5, 0}, {"level 0 5 -0.5", 0, 0},  {"level 40 5 0", 0, 0},
    };
    for (const auto& c : cases) {
        run(c.line);
        EXPECT_EQ(tc_increment_cs, c.increment_cs) << c.line;
        EXPECT_EQ(tc_increment, c.increment_s) << c.line;
    }
    use_xboard_mode(0);
    EXPECT_NE(run("level 0 0:10 0.1").find("increment 0.1 s"), std::string::npos);
}

TEST_F(Commands, LevelWithHugeValuesStaysBounded) {
    // The number does not fit a 32-bit int, and minutes are scaled up further to centiseconds, so
    // an overflow could show as a negative clock. Only the sign is checked, not the limit chosen.
    run("level 99999999999 99999999999 99999999999");
    EXPECT_GE(time_left, 0);
    EXPECT_GE(tc_increment, 0);
    run("level -5 -5 -5");
    EXPECT_GE(time_left, 0);
}

TEST_F(Commands, NumericArguments) {
    struct Case {
        const char* line;
        // Address of the global to read once the line has run. A row checks one variable, so
        // "rating", which sets two, appears twice with the same text.
        int* var;
        int expected;
    };
    const Case cases[] = {
        {"time 12345", &time_left, 12345},
        {"otim 999", &opp_time_left, 999},
        {"st 30", &fixed_move_time, 3000},
        {"rating 2400 0", &own_rating, 2400},
        {"rating 2400 0", &opp_rating, 2000},
        {"rating 1500 1700", &opp_rating, 1700},
        // Missing or unreadable arguments leave the variable as it was.
        {"time", &time_left, 30000},
        {"time abc", &time_left, 30000},
        {"otim", &opp_time_left, 0},
        {"st", &fixed_move_time, 0},
        {"stop", &fixed_move_time, 0},
        {"rating", &own_rating, 2000},
        {"sd", &max_depth, 40},
        {"sd 7", &max_depth, 7},
        // The search arrays bound the depth.
        {"sd 100000", &max_depth, MAX_SEARCH_DEPTH},
        {"sd 0", &max_depth, 1},
        {"sd -4", &max_depth, 1},
    };
    for (const Case& c : cases) {
        // Without this reset the bare "time" row would find 12345 from the first row instead of
        // the start-up 30000.
        SetUp();
        run(c.line);
        EXPECT_EQ(*c.var, c.expected) << c.line;
    }
}

TEST_F(Commands, SdAnswersWithTheDepth) {
    EXPECT_EQ(run("sd 9"), "New max depth set to: 9\n");
    EXPECT_EQ(run("sd"), "Max depth: 9\n");
    use_xboard_mode(1);
    // In xboard mode a bare "sd" answers in the wording of a change, though the depth is still the
    // 9 set above.
    EXPECT_EQ(run("sd"), "New max depth set to: 9\n");
}

TEST_F(Commands, VariantSelectsRulesAndValues) {
    run("variant giveaway");
    EXPECT_EQ(variant, SUICIDE);
    // Giveaway runs under the SUICIDE variant and differs by this flag alone, so "variant suicide"
    // has to clear it again.
    EXPECT_EQ(giveaway, 1);
    EXPECT_EQ(piece_value[WPAWN], 15);
    run("variant suicide");
    EXPECT_EQ(giveaway, 0);
    run("variant crazyhouse");
    EXPECT_EQ(variant, CRAZYHOUSE);
    // Black's piece values are stored negative.
    EXPECT_EQ(piece_value[BQUEEN], -450);
    run("variant losers");
    EXPECT_EQ(variant, LOSERS);
    // An unknown name changes no rule set.
    run("variant shatranj");
    EXPECT_EQ(variant, LOSERS);
    run("variant normal");
    EXPECT_EQ(variant, NORMAL);
    EXPECT_EQ(piece_value[WKNIGHT], 310);
}

TEST_F(Commands, SidesAndModes) {
    run("black");
    // Naming a colour puts that side on move and gives the engine the other one.
    EXPECT_EQ(white_to_move, BLACK);
    EXPECT_EQ(computer_side, WHITE);
    EXPECT_EQ(pn_root_black, 1);
    run("white");
    EXPECT_EQ(white_to_move, WHITE);
    EXPECT_EQ(computer_side, BLACK);
    EXPECT_EQ(pn_root_black, 0);
    run("force");
    EXPECT_EQ(force_mode, 1);
    run("go");
    EXPECT_EQ(force_mode, 0);
    // "go" gives the engine the side to move, here white, which takes it off the black side set
    // before.
    EXPECT_EQ(computer_side, WHITE);
    run("easy");
    EXPECT_EQ(ponder_enabled, 0);
    run("hard");
    EXPECT_EQ(ponder_enabled, 1);
}

TEST_F(Commands, PostTogglesAtTheConsoleAndAlwaysSetsInXboardMode) {
    run("post");
    EXPECT_EQ(post_thinking, 1);
    run("post");
    EXPECT_EQ(post_thinking, 0);
    use_xboard_mode(2);
    // Sent twice on purpose: from 0, a toggle would end at 0 again, while setting ends at 1.
    run("post");
    run("post");
    EXPECT_EQ(post_thinking, 1);
    run("nopost");
    EXPECT_EQ(post_thinking, 0);
}

TEST_F(Commands, SetboardKeepsCaseOtherLinesAreLowered) {
    // Case tells the colours apart in a FEN, so lowering this line would turn the white K on a1
    // into a second black king.
    EXPECT_EQ(run("setboard 8/8/8/8/8/8/8/K6k b - -"), "");
    EXPECT_EQ(board[A1], WKING);
    EXPECT_EQ(board[H1], BKING);
    EXPECT_EQ(white_to_move, BLACK);
    // "TIME" is lowered before matching.
    run("TIME 4321");
    EXPECT_EQ(time_left, 4321);
}

TEST_F(Commands, SetboardWithTooManyPiecesIsRefused) {
    uint32_t before = hash;
    std::string out = run("setboard QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ w - -");
    EXPECT_NE(out.find("Illegal position"), std::string::npos);
    EXPECT_EQ(hash, before);
    // The 32 pieces of the starting position are still there, so the refused line left the board
    // alone.
    EXPECT_EQ(num_pieces, 32);
}

TEST_F(Commands, SetboardGarbageNeverCrashes) {
    const char* lines[] = {"setboard", "setboard ", "setboard xyz", "setboard 99999999999/8 w KQkq z9",
                           "setboard ////////////////// w", "setboard 8/8/8/8/8/8/8/8 w - - 0 1"};
    for (const char* l : lines) {
        run(l);
        // Whether a line is accepted is left open; only the piece count must stay within its
        // bound. The lines follow each other without a reset, so each one meets what the last left
        // behind.
        EXPECT_LE(num_pieces, MAX_PIECES) << l;
    }
}

TEST_F(Commands, UndoAndRemoveAtTheStartChangeNothing) {
    uint32_t before = hash;
    EXPECT_EQ(run("undo"), "Move number : 0\n");
    EXPECT_EQ(run("remove"), "");
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(hash, before);
    // Taking back a move changes the side to move and this flag with it; with nothing to take back
    // it must stay at white's 0.
    EXPECT_EQ(pn_root_black, 0);
}

TEST_F(Commands, PingAndUnknownWords) {
    EXPECT_EQ(run("ping 7"), "pong 7\n");
    EXPECT_EQ(run("bogus"), "Unknown command: bogus (type 'help')\n");
    use_xboard_mode(1);
    EXPECT_EQ(run("bogus"), "");
    EXPECT_EQ(run("computer"), "");
}

TEST_F(Commands, ExitLeavesAnalysisOnly) {
    // Set directly, so that no search has to run first.
    analyze_mode = 1;
    pondering = 1;
    run("exit");
    EXPECT_EQ(analyze_mode, 0);
    EXPECT_EQ(pondering, 0);
}

TEST_F(Commands, NewResetsTheGameButKeepsTheClockSettings) {
    run("variant crazyhouse");
    run("level 0 3 2");
    run("st 5");
    run("sd 6");
    run("force");
    // White is to move, so this gives the engine white; the BLACK expected below therefore comes
    // from "new".
    run("go");
    run("new");
    EXPECT_EQ(variant, NORMAL);
    EXPECT_EQ(computer_side, BLACK);
    EXPECT_EQ(force_mode, 0);
    EXPECT_EQ(fixed_move_time, 0);
    EXPECT_EQ(tc_minutes, 3);
    EXPECT_EQ(tc_increment, 2);
    EXPECT_EQ(max_depth, 6);
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(board[E1], WKING);
}

TEST_F(Commands, XboardIgnoresTheInterruptSignal) {
    EXPECT_EQ(run("xboard"), "\ntellics set f5 1=1\n");
    EXPECT_EQ(xboard_mode, 1);
    // Without the ignore this ends the test process.
    std::raise(SIGINT);
    // The 14 characters are the length of "feature ping=1", which leaves the rest of the feature
    // list free to change.
    EXPECT_EQ(run("protover 2").substr(0, 14), "feature ping=1");
    EXPECT_EQ(xboard_mode, 2);
}

TEST(ReadLine, LongLineIsCutAndTheRestDropped) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string longline(300, 'a');
    std::fprintf(f, "%s\nnext\n\nlast", longline.c_str());
    // The stream was just written, and C requires a repositioning before it is read.
    std::rewind(f);
    char buf[LINE_SIZE];
    EXPECT_EQ(read_line(f, buf, LINE_SIZE), 1);
    // Of the 300 characters 255 fit beside the terminating zero. The other 45 must be discarded,
    // or the next read would return them instead of "next".
    EXPECT_EQ(std::strlen(buf), 255u);
    EXPECT_EQ(read_line(f, buf, LINE_SIZE), 1);
    EXPECT_STREQ(buf, "next");
    // An empty line still returns 1, which keeps it distinct from the end of the file, where the
    // buffer is empty too but the result is 0.
    EXPECT_EQ(read_line(f, buf, LINE_SIZE), 1);
    EXPECT_STREQ(buf, "");
    // The final line counts even without a newline after it.
    EXPECT_EQ(read_line(f, buf, LINE_SIZE), 1);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(read_line(f, buf, LINE_SIZE), 0);
    EXPECT_STREQ(buf, "");
    std::fclose(f);
}

}  // namespace
