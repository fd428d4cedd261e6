#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "interface/game.h"
#include "interface/report.h"
#include "interface/tools.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "position_setup.h"
#include "search/tt.h"
#include "snapshot.h"

namespace {

// An empty string is refused, so a line holding a prefix and suffix with no figure between them
// fails. A minus sign or decimal point fails too.
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Lines of the form PREFIX<number>SUFFIX, one per prefix, in order.
bool figures_lines(const std::string& text, const std::vector<std::string>& prefixes,
                   const std::string& suffix) {
    size_t at = 0;
    for (const std::string& p : prefixes) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const std::string line = text.substr(at, end - at);
        // The length test stops prefix and suffix from overlapping. Without it the unsigned
        // subtraction for the digits below could wrap and take in part of the suffix.
        if (line.compare(0, p.size(), p) != 0 || line.size() < p.size() + suffix.size()) return false;
        if (line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
        if (!all_digits(line.substr(p.size(), line.size() - p.size() - suffix.size()))) return false;
        at = end + 1;
    }
    // Nothing may follow the last expected line, so an extra line fails just as a missing one
    // does.
    return at == text.size();
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // The next search starts one character after each hit, so overlapping matches count: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

class EpdRunner : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testing::internal::CaptureStdout();
        alloc_tt();
        alloc_ecache();
        testing::internal::GetCapturedStdout();
    }
    void SetUp() override {
        setup(NORMAL, nullptr);
        saved_depth = max_depth;
        max_depth = 4;  // quick searches, deep enough for the positions below
        use_xboard_mode(0);
        std::snprintf(path, sizeof path, "/tmp/kolvo_epd_%d.epd", static_cast<int>(getpid()));
    }
    void TearDown() override {
        max_depth = saved_depth;
        fixed_move_time = 0;
        game_result = RESULT_NONE;
        std::remove(path);
    }
    std::string run(const char* suite) {
        FILE* f = std::fopen(path, "w");
        std::fputs(suite, f);
        std::fclose(f);
        testing::internal::CaptureStdout();
        run_epd_file(path, 1);
        return testing::internal::GetCapturedStdout();
    }
    int saved_depth = 0;
    char path[64];
};

TEST_F(EpdRunner, BestAndAvoidMoves) {
    const std::string out = run(
        // bm found
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"1\";\n"
        // the engine says Ra8#: the check mark is not part of the move
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8; id \"2\";\n"
        // am: the engine plays the avoided move
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - am Rxd5; id \"3\";\n"
        // am: the engine does not play it
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - am Ra7; id \"4\";\n"
        // neither operation
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - id \"5\";\n");
    // One entry per record above. The second number counts records tried and the first those
    // solved, so the record with neither operation still raises the total, from 3/4 to 3/5.
    const char* expected[] = {
        "Solution found.\nSolved: 1/1\n",
        "Solution found.\nSolved: 2/2\n",
        "Solution not found.\nSolved: 2/3\n",
        "Solution found.\nSolved: 3/4\n",
        "No best-move or avoid-move found!Solution not found.\nSolved: 3/5\n",
    };
    size_t at = 0;
    for (const char* e : expected) {
        // Each search starts where the previous verdict was found, so the verdicts must appear in
        // this order.
        at = out.find(e, at);
        ASSERT_NE(at, std::string::npos) << e << "\n" << out;
    }
    EXPECT_EQ(count_of(out, "Time: "), 5);
    // If the "Time" line were missing, find would give npos, the largest value, and this
    // comparison would fail as well.
    EXPECT_LT(out.find("Time: 0.000000\n"), out.find("Solved: 1/1"));
    // A board of eight ranks needs nine rulers, so one diagram per record makes 45.
    EXPECT_EQ(count_of(out, "  +----+----+----+----+----+----+----+----+\n"), 5 * 9);
    EXPECT_EQ(count_of(out, "Hash : "), 0);
    // The ninth statistics line has material and evaluation only, then a blank line.
    EXPECT_EQ(count_of(out, "Material score: "), 5);
    EXPECT_EQ(count_of(out, "White hand"), 0);
    for (size_t at = out.find("Material score: "); at != std::string::npos;
         at = out.find("Material score: ", at + 1)) {
        const size_t end = out.find('\n', at);
        EXPECT_NE(out.substr(at, end - at).find("   Eval : "), std::string::npos);
        EXPECT_EQ(out.substr(end, 2), "\n\n");
    }
    EXPECT_EQ(out.substr(out.size() - 4), "/5\n\n");
    // The last position stays, with the suite's time per move and a fresh game.
    EXPECT_EQ(board[A1], WROOK);
    // The last record has the rook on a1. Finding it there shows that no move of the search stays
    // played on the board.
    EXPECT_EQ(board[G8], BKING);
    EXPECT_EQ(fixed_move_time, 100);
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(ply, 0);
}

// Operands are moves, compared with the engine's move; the rest of the line
// (board field, comments) does not count. In each position below the engine's
// only legal move is a pawn push (d3d4 or b2b3), so its answer is known.
TEST_F(EpdRunner, OperandsAreMovesNotText) {
    // The queen on f2 covers g1, g2 and h2, which leaves the king on h1 no move. The rows then
    // show how operands are read: a piece letter must fit the moving piece, so Nd4 does not match
    // the push to d4 while Pd4+ does; one fitting move in a list is enough; and "bm" inside a
    // quoted id is no operation.
    struct Case {
        const char* line;
        const char* verdict;
    } cases[] = {
        {"k7/8/8/8/8/3P4/5q2/7K w - - bm Nd4; id \"pawn d4 is not Nd4\";", "Solution not found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - bm Nc3; c0 \"d4 is weaker\";", "Solution not found."},
        {"1b3k2/8/8/8/1p6/8/1P3q2/7K w - - bm Kg1;", "Solution not found."},  // "b3" in the board field
        {"k7/8/8/8/8/3P4/5q2/7K w - - bm Nc3 d4!;", "Solution found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - bm d3d4;", "Solution found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - bm Pd4+;", "Solution found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - am d4;", "Solution not found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - am Qd4;", "Solution found."},
        {"k7/8/8/8/8/3P4/5q2/7K w - - id \"bm d4\"; am e4;", "Solution found."},
    };
    for (const Case& c : cases) {
        // Each row runs as a suite of its own, so a failure points to one line.
        const std::string out = run((std::string(c.line) + "\n").c_str());
        EXPECT_NE(out.find(std::string(c.verdict) + "\nSolved: "), std::string::npos) << c.line << "\n" << out;
    }
}

TEST_F(EpdRunner, LinesWithoutAPositionAreSkipped) {
    const std::string out = run(
        "\n"
        "# a comment\n"
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;\n"
        "   \n"
        "not a position bm Rxd5;\n"
        "4k3/8/8/3q4/8/8/3R4/4K3[x] w - - bm Rxd5;\n"
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;\n");
    // Of the seven lines only the third and the last are counted. The one with [x] is reported but
    // does not raise the total, which is why the final count is 2/2 and not 2/3.
    EXPECT_EQ(count_of(out, "Solved: "), 2) << out;
    EXPECT_NE(out.find("Solved: 2/2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Illegal position: no piece 'x' can be held"), std::string::npos) << out;
    EXPECT_EQ(board[E8], BKING);
}

// A crazyhouse suite may write the hands after a slash: the mate here needs
// the queen in hand.
TEST_F(EpdRunner, CrazyhouseHandsAfterASlash) {
    setup(CRAZYHOUSE, nullptr);
    const std::string out = run("k7/8/1K6/8/8/8/8/8/Qn w - - bm Q@b7 Q@a7;\n");
    EXPECT_NE(out.find("Solution found.\nSolved: 1/1\n"), std::string::npos) << out;
    EXPECT_EQ(holding[0][WQUEEN], 1);
    EXPECT_EQ(holding[1][BKNIGHT], 1);
}

// Under an interface, lines sent during the run are not lost: pings are
// answered between positions and the run goes on; another line ends the run
// and is the next line the command loop handles.
TEST_F(EpdRunner, InputDuringTheRunIsKept) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    const int saved = dup(0);
    ASSERT_EQ(dup2(p[0], 0), 0);
    close(p[0]);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::clearerr(stdin);
    use_xboard_mode(1);
    const char* pings = "ping 1\nping 2\n";
    ASSERT_EQ(write(p[1], pings, std::strlen(pings)), static_cast<ssize_t>(std::strlen(pings)));
    const char* suite =
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;\n"
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;\n";
    std::string out = run(suite);
    EXPECT_NE(out.find("pong 1\npong 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Solved: 2/2\n"), std::string::npos) << out;

    const char* more = "ping 3\nforce\nping 4\n";
    ASSERT_EQ(write(p[1], more, std::strlen(more)), static_cast<ssize_t>(std::strlen(more)));
    out = run(suite);
    EXPECT_NE(out.find("pong 3\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Solved: "), std::string::npos) << out;
    char line[LINE_SIZE];
    EXPECT_EQ(take_held_line(line), 1);
    EXPECT_STREQ(line, "force");
    ASSERT_EQ(read_line(stdin, line, LINE_SIZE), 1);
    EXPECT_STREQ(line, "ping 4");

    close(p[1]);
    dup2(saved, 0);
    close(saved);
    std::clearerr(stdin);
    use_xboard_mode(0);
}

TEST_F(EpdRunner, ResultOfOnePositionDoesNotStopTheNext) {
    // The first search finds a mate and records a result.
    const std::string out = run(
        "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#;\n"
        "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5;\n");
    EXPECT_NE(out.find("Solved: 2/2"), std::string::npos) << out;
}

TEST_F(EpdRunner, MissingFileIsReported) {
    // An empty diff means the two snapshots agree, so a file that cannot be opened must leave the
    // position untouched.
    const PositionSnapshot before = PositionSnapshot::take();
    testing::internal::CaptureStdout();
    run_epd_file("/nonexistent/suite.epd", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot open EPD testsuite \"/nonexistent/suite.epd\".\n");
    EXPECT_EQ(before.diff(PositionSnapshot::take()), "");
}

TEST(SpeedTest, FourFiguresAndTheKeyRepaired) {
    setup(NORMAL, nullptr);
    // A value other than 0 gives the last check of this test something to detect.
    game_ply = 3;
    testing::internal::CaptureStdout();
    speed_test_counts(2000, 20000, 20000, 2000);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(figures_lines(out,
                              {"Movegen speed: ", "Make+unmake speed: ", "Movecycle speed: ",
                               "Eval speed: "},
                              "/s"))
        << out;
    // Taken before read_fen overwrites the globals. The position the loops leave must equal the
    // same FEN read afresh, so each move made while timing has to be undone completely.
    const PositionSnapshot after = PositionSnapshot::take();
    read_fen(SPEED_FEN);
    EXPECT_EQ(after.diff(PositionSnapshot::take()), "");
    EXPECT_EQ(game_ply, 0);
}

TEST(SpeedTest, LoopsTooShortForTheClockDoNotDivideByZero) {
    setup(NORMAL, nullptr);
    testing::internal::CaptureStdout();
    speed_test_counts(0, 0, 0, 0);
    speed_test_counts(1, 1, 1, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The first 21 characters cover the whole first line and the "Ma" of the next, so zero loops
    // must print exactly 0.
    EXPECT_EQ(out.substr(0, 21), "Movegen speed: 0/s\nMa");
    // Two calls with four figures each.
    EXPECT_EQ(count_of(out, " speed: "), 8);
    EXPECT_EQ(out.find("-"), std::string::npos);  // no overflowed figure
}

}  // namespace
