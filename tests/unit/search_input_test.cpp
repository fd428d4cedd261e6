#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interface/game.h"
#include "interface/report.h"
#include "platform/input.h"
#include "position/board.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "stdin_pipe.h"

namespace {

// Puts the read end of a pipe under standard input for the duration of a
// test; the test writes what the interface would send.
class PipedInput : public ::testing::Test {
protected:
    StdinPipe input;
    int write_fd = -1;

    void SetUp() override {
        ASSERT_TRUE(input.open());
        write_fd = input.write_fd;
        use_xboard_mode(1);
        pondering = 0;
        variant = NORMAL;
    }
    void TearDown() override {
        input.close();
        use_xboard_mode(0);
        pondering = 0;
        variant = NORMAL;
    }
    void send(const char* text) { ASSERT_EQ(write(write_fd, text, std::strlen(text)), (ssize_t)std::strlen(text)); }
    // The next line the command loop reads: a held one first.
    std::string next_line() {
        char buf[LINE_SIZE];
        if (take_first_held_line(buf)) return buf;
        if (!read_line(stdin, buf, LINE_SIZE)) return "<eof>";
        return buf;
    }
};

TEST_F(PipedInput, NothingWaitingNeverBlocks) {
    EXPECT_EQ(input_waiting(stdin), 0);
    EXPECT_EQ(input_pending(), 0);
}

TEST_F(PipedInput, ConsoleModeNeverStops) {
    use_xboard_mode(0);
    send("?\nquit\n");
    EXPECT_EQ(input_pending(), 0);
    EXPECT_EQ(next_line(), "?") << "nothing was consumed";
}

TEST_F(PipedInput, QuestionMarkMovesNow) {
    send("?\nping 1\n?\r\nping 2\n?");
    EXPECT_EQ(input_pending(), 1);
    EXPECT_EQ(next_line(), "ping 1") << "the ? and its line end are consumed";
    EXPECT_EQ(input_pending(), 1);
    EXPECT_EQ(next_line(), "ping 2") << "a CR-LF line end too";
    // A ? whose line end has not arrived yet: no waiting for it.
    EXPECT_EQ(input_pending(), 1);
    EXPECT_EQ(input_waiting(stdin), 0);
}

// At the console input is polled while analysing, and while thinking only
// when a person types at a terminal (a pipe is a script: its searches keep
// their time).
TEST_F(PipedInput, ConsolePolledWhileAnalysing) {
    use_xboard_mode(0);
    poll_console_input = 1;
    send("exit\n");
    EXPECT_EQ(input_pending(), 0);
    analyze_mode = 1;
    pondering = 1;
    EXPECT_EQ(input_pending(), 1);
    EXPECT_EQ(next_line(), "exit");
    analyze_mode = 0;
    poll_console_input = 0;
}

TEST_F(PipedInput, OtherLinesStopAndStayWhole) {
    struct Case {
        Variant v;
        int pondering;
        int stops;
    } cases[] = {
        {NORMAL, 0, 1}, {SUICIDE, 0, 1}, {LOSERS, 0, 1},
        {CRAZYHOUSE, 0, 0}, {BUGHOUSE, 0, 0}, {CRAZYHOUSE, 1, 1}, {BUGHOUSE, 1, 1},
    };
    for (const auto& c : cases) {
        variant = c.v;
        pondering = c.pondering;
        send("holding [PN] [q]\n");
        EXPECT_EQ(input_pending(), c.stops) << "variant " << c.v << " pondering " << c.pondering;
        // The line is held whole for the command loop.
        EXPECT_EQ(held_line_count(), 1);
        EXPECT_EQ(input_pending(), c.stops);
        EXPECT_EQ(next_line(), "holding [PN] [q]");
        EXPECT_EQ(input_waiting(stdin), 0);
    }
}

// In crazyhouse and bughouse the frequent lines that leave the game as it
// is (hands, partner tells, clocks, pings) let the search go on; a line that
// ends the game, changes the position or ends the program stops it. Either
// way the line is kept whole for the command loop.
TEST_F(PipedInput, CrazyhouseStopsOnlyForLinesThatChangeTheGame) {
    struct Case {
        const char* line;
        int stops;
    } cases[] = {
        {"holding [PN] [q]", 0}, {"ptell sit", 0}, {"PTELL go", 0}, {"time 3000", 0}, {"otim 2900", 0},
        {"ping 7", 0},           {"", 0},          {"draw", 0},      {"go", 0},        {"post", 0},
        {"nopost", 0},           {"easy", 0},      {"hard", 0},      {"quit", 1},      {"force", 1},
        {"new", 1},              {"result 1-0 {White mates}", 1},    {"undo", 1},      {"remove", 1},
        {"edit", 1},             {"setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},        {"variant normal", 1},
        {"e2e4", 1},             {"P@e4", 1},      {"exit", 1},      {"gold", 1},      {"level 40 5 0", 1},
        {"book", 1},             {"white", 1},
    };
    for (Variant v : {CRAZYHOUSE, BUGHOUSE}) {
        for (const auto& c : cases) {
            variant = v;
            send((std::string(c.line) + "\n").c_str());
            EXPECT_EQ(input_pending(), c.stops) << "variant " << v << " line " << c.line;
            // A line that stops the search goes on stopping it until the loop takes it.
            EXPECT_EQ(input_pending(), c.stops) << "variant " << v << " line " << c.line;
            EXPECT_EQ(next_line(), c.line);
            EXPECT_EQ(input_waiting(stdin), 0);
            EXPECT_EQ(input_pending(), 0) << "variant " << v << " line " << c.line;
        }
    }
}

// Lines that do not stop the search are read as they come, each once; the
// loop then handles them in the order sent, the stopping line last, and what
// followed the stopping line is still unread.
TEST_F(PipedInput, LinesReadDuringTheSearchKeepTheirOrder) {
    variant = BUGHOUSE;
    send("holding [P] []\nptell fast\ntime 1000\nping 3\nforce\nping 4\n");
    int stopped_at = 0;
    for (int poll = 1; poll <= 10 && !stopped_at; poll++)
        if (input_pending()) stopped_at = poll;
    EXPECT_EQ(stopped_at, 5) << "the fifth line stops the search";
    EXPECT_EQ(input_pending(), 1);
    for (const char* line : {"holding [P] []", "ptell fast", "time 1000", "ping 3", "force"})
        EXPECT_EQ(next_line(), line);
    EXPECT_EQ(input_waiting(stdin), 1);
    char rest[LINE_SIZE];
    EXPECT_EQ(take_first_held_line(rest), 0);
    EXPECT_EQ(next_line(), "ping 4");
}

TEST_F(PipedInput, DotPrintsStatusLine) {
    node_count = 4242;
    iter_depth = 7;
    root_moves_left = 12;
    legal_root_moves = 30;
    std::snprintf(root_move_text, ROOT_MOVE_TEXT_SIZE, "%s", "Nf3");
    for (int mode : {1, 2}) {
        use_xboard_mode(mode);
        search_start = read_clock();
        send(".\nnew\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(input_pending(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        // The first figure is the elapsed time: 0 unless the machine is slow.
        const std::string rest = mode == 1 ? " 4242 7 12 30\n" : " 4242 7 12 30 Nf3\n";
        ASSERT_GT(out.size(), rest.size() + 8) << out;
        EXPECT_EQ(out.substr(0, 8), "stat01: ") << out;
        EXPECT_EQ(out.substr(out.size() - rest.size()), rest) << out;
        EXPECT_EQ(out.find_first_not_of("0123456789", 8), out.size() - rest.size()) << out;
        EXPECT_EQ(next_line(), "new") << "the dot and its line end are consumed";
    }
    node_count = 0;
}

// End of input never blocks the poll; it ends only a search that would not
// end by itself (pondering, analysis). A search for a move completes, and
// the loop then reads the end.
TEST_F(PipedInput, EndOfInputEndsOnlyEndlessSearches) {
    input.close_writer();
    write_fd = -1;
    struct Case {
        Variant v;
        int pondering;
        int stops;
    } cases[] = {
        {NORMAL, 0, 0}, {LOSERS, 0, 0}, {SUICIDE, 0, 0}, {CRAZYHOUSE, 0, 0},
        {NORMAL, 1, 1}, {LOSERS, 1, 1}, {CRAZYHOUSE, 1, 1},
    };
    for (const auto& c : cases) {
        variant = c.v;
        pondering = c.pondering;
        EXPECT_EQ(input_waiting(stdin), 1);
        EXPECT_EQ(input_pending(), c.stops) << "variant " << c.v << " pondering " << c.pondering;
        EXPECT_EQ(input_pending(), c.stops) << "asked again";
    }
    EXPECT_EQ(next_line(), "<eof>");
}

TEST_F(PipedInput, SearchStopsOnInputAtTheCheckpoint) {
    send("force\n");
    node_count = 8192;
    stop_search = 0;
    EXPECT_EQ(check_time_and_input(), 1);
    EXPECT_EQ(stop_search, 1);
    EXPECT_EQ(next_line(), "force");
    stop_search = 0;
    node_count = 0;
}

}  // namespace
