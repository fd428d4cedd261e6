#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "book/textbook.h"
#include "interface/options.h"
#include "interface/report.h"
#include "interface/uci.h"
#include "loop_fixture.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "stdin_pipe.h"
#include "search_setup.h"
#include "search/think.h"
#include "interface/uci_input.h"

namespace {

// Both protocols on one engine: standard input is an empty pipe (what a
// search polls), UCI lines are collected apart from the rest.
class MultiPv : public ::testing::Test {
protected:
    StdinPipe input;
    int write_fd = -1;

    void SetUp() override {
        reset_loop_state();
        ASSERT_TRUE(input.open());
        write_fd = input.write_fd;
        books_enabled = 0;
    }
    void TearDown() override {
        input.close();
        use_xboard_mode(0);
        uci_out = stdout;
        multi_pv = 1;
        choose_profile("classic");
        reset_loop_state();
        books_enabled = 1;
    }

    // The UCI lines answering one command.
    static std::string uci(const char* line) {
        char* text = nullptr;
        size_t size = 0;
        uci_out = open_memstream(&text, &size);
        testing::internal::CaptureStdout();
        uci_command(line);
        testing::internal::GetCapturedStdout();
        std::fclose(uci_out);
        uci_out = stdout;
        std::string s(text, size);
        std::free(text);
        return s;
    }
    static std::string uci(const std::string& line) { return uci(line.c_str()); }
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// One reported line: depth, its number among the depth's lines (UCI), the
// score (mates beyond every centipawn score) and the root move.
struct Reported {
    int depth, k, score;
    std::string move;
};

// Checks the lines of every depth: numbered 1..n in order (UCI), n of
// them, scores non-increasing, root moves distinct. Returns the lines.
std::vector<std::vector<Reported>> by_depth(const std::vector<Reported>& all, size_t n, const std::string& what) {
    std::vector<std::vector<Reported>> depths;
    for (const Reported& r : all) {
        if (depths.empty() || depths.back().back().depth != r.depth) depths.push_back({});
        depths.back().push_back(r);
    }
    EXPECT_FALSE(depths.empty()) << what;
    for (const auto& d : depths) {
        EXPECT_EQ(d.size(), n) << what << " depth " << d[0].depth;
        std::set<std::string> moves;
        for (size_t i = 0; i < d.size(); i++) {
            if (d[i].k) {
                EXPECT_EQ(d[i].k, static_cast<int>(i) + 1) << what << " depth " << d[i].depth;
            }
            if (i > 0) {
                EXPECT_LE(d[i].score, d[i - 1].score) << what << " depth " << d[i].depth << " line " << i + 1;
            }
            moves.insert(d[i].move);
        }
        EXPECT_EQ(moves.size(), d.size()) << what << " depth " << d[0].depth;
    }
    return depths;
}

std::vector<Reported> uci_lines(const std::string& answer) {
    static const std::regex info(
        "info depth (\\d+) seldepth (\\d+) multipv (\\d+) score (cp|mate) (-?\\d+) nodes (\\d+) nps (\\d+) "
        "time (\\d+) hashfull (\\d+) pv (\\S+)( \\S+)*");
    std::vector<Reported> out;
    for (const std::string& l : lines_of(answer)) {
        if (l.rfind("info depth", 0) != 0) continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, info)) << l;
        if (m.empty()) continue;
        int score = std::stoi(m[5]);
        if (m[4] == "mate") score = score > 0 ? 100000 - score : -100000 - score;
        out.push_back({std::stoi(m[1]), std::stoi(m[3]), score, m[10]});
    }
    return out;
}

// Thinking lines: depth in 2 characters, score in 7, time in 5, nodes in
// 8, two blanks, the moves in SAN.
std::vector<Reported> xboard_lines(const std::string& output) {
    static const std::regex thinking("([ \\d]\\d) +(-?\\d+) +(\\d+) +(\\d+)  (\\S+) .*");
    std::vector<Reported> out;
    for (const std::string& l : lines_of(output)) {
        std::smatch m;
        if (!std::regex_match(l, m, thinking)) continue;
        out.push_back({std::stoi(m[1]), 0, std::stoi(m[2]), m[5]});
    }
    return out;
}

std::string best_of(const std::string& answer) {
    const size_t at = answer.rfind("bestmove ");
    if (at == std::string::npos) return "";
    const std::string rest = answer.substr(at + 9);
    return rest.substr(0, rest.find_first_of(" \n"));
}

TEST_F(MultiPv, OptionInBothProtocolsRefusesBadValuesAndKeepsTheOld) {
    uci_begin();
    EXPECT_NE(uci("uci").find("option name MultiPV type spin default 1 min 1 max 500\n"), std::string::npos);
    EXPECT_EQ(uci("setoption name multipv value 4"), "");
    EXPECT_EQ(multi_pv, 4);
    for (const char* bad : {"0", "501", "-3", "two", "3x", ""}) {
        const std::string answer = uci(std::string("setoption name MultiPV value ") + bad);
        EXPECT_NE(answer.find("info string MultiPV takes a whole number from 1 to 500"), std::string::npos)
            << bad << "\n" << answer;
        EXPECT_EQ(multi_pv, 4) << bad;
    }
    use_xboard_mode(0);
    uci_out = stdout;

    run_line("xboard");
    EXPECT_NE(run_line("protover 2").find("feature option=\"MultiPV -spin 4 1 500\"\n"), std::string::npos);
    EXPECT_EQ(run_line("option multipv=2"), "");
    EXPECT_EQ(multi_pv, 2);
    for (const char* bad : {"option multipv=0", "option multipv=501", "option multipv=", "option multipv=many"}) {
        EXPECT_NE(run_line(bad).find("Error (MultiPV takes a whole number from 1 to 500"), std::string::npos) << bad;
        EXPECT_EQ(multi_pv, 2) << bad;
    }
}

// Queen, then rook hang (exd6, hxg5); a king with two moves (Ka2, Kb2).
struct LinesCase {
    const char* fen;
    int multi;
    size_t lines;                // per depth
    const char* uci_first[2];    // the first lines' root moves
    const char* san_first[2];
};
const LinesCase LINES_CASES[] = {
    {"k7/pp6/3q4/4P1r1/7P/2n5/1P3PP1/7K w - - 0 1", 3, 3, {"e5d6", "h4g5"}, {"exd6", "hxg5"}},
    // More lines asked than there are moves: all of them.
    {"k7/8/8/8/8/8/8/K6q w - - 0 1", 10, 2, {"", ""}, {"", ""}},
};

TEST_F(MultiPv, LinesBestFirstInBothProtocolsAndProfiles) {
    for (const char* profile : {"classic", "modern"}) {
        for (const LinesCase& c : LINES_CASES) {
            const std::string what = std::string(profile) + " " + c.fen;
            ASSERT_EQ(choose_profile(profile), 1);
            multi_pv = c.multi;

            uci_begin();
            uci("ucinewgame");
            uci(std::string("position fen ") + c.fen);
            const std::string answer = uci("go depth 5");
            const auto depths = by_depth(uci_lines(answer), c.lines, "uci " + what);
            ASSERT_FALSE(depths.empty());
            EXPECT_EQ(depths.back()[0].move, best_of(answer)) << what;
            for (int k = 0; k < 2; k++)
                if (c.uci_first[k][0]) {
                    EXPECT_EQ(depths.back()[k].move, c.uci_first[k]) << what;
                }
            use_xboard_mode(0);
            uci_out = stdout;

            run_line("xboard");
            run_line("protover 2");
            run_line("new");
            run_line("sd 5");
            run_line(std::string("setboard ").append(c.fen).c_str());
            const std::string analysis = run_line("analyze");
            run_line("exit");
            const auto thinking = by_depth(xboard_lines(analysis), c.lines, "xboard " + what);
            ASSERT_FALSE(thinking.empty()) << analysis;
            for (int k = 0; k < 2; k++)
                if (c.san_first[k][0]) {
                    EXPECT_EQ(thinking.back()[k].move, c.san_first[k]) << what;
                }
            reset_loop_state();
        }
    }
}

// Lines searched once leave nothing behind: MultiPV 1 afterwards searches
// node for node as before, and reports without line numbers.
TEST_F(MultiPv, OneLineAfterSeveralSearchesAsBefore) {
    for (const char* profile : {"classic", "modern"}) {
        ASSERT_EQ(choose_profile(profile), 1);
        uci_begin();
        long nodes[2];
        std::string best[2];
        for (int run = 0; run < 2; run++) {
            multi_pv = 1;
            uci("ucinewgame");
            uci("position startpos moves e2e4 c7c5 g1f3");
            const std::string answer = uci("go depth 6");
            nodes[run] = node_count;
            best[run] = best_of(answer);
            EXPECT_EQ(answer.find("multipv"), std::string::npos) << answer;
            if (run == 0) {
                multi_pv = 3;
                uci("ucinewgame");
                uci("position startpos moves e2e4 c7c5 g1f3");
                EXPECT_NE(uci("go depth 6").find("multipv 3"), std::string::npos);
            }
        }
        EXPECT_EQ(nodes[1], nodes[0]) << profile;
        EXPECT_EQ(best[1], best[0]) << profile;
        use_xboard_mode(0);
        uci_out = stdout;
    }
}

// The moves of a printed variation, from its first move on: UCI's after
// "pv", or a thinking line's after its figures, without the table's angle
// brackets and the marks of a line cut short.
std::vector<std::string> variation_of(const std::string& line, bool uci_line) {
    std::vector<std::string> moves;
    std::istringstream in(line);
    std::string word;
    if (uci_line) {
        while (in >> word && word != "pv") {
        }
    } else {
        for (int k = 0; k < 4 && in >> word; k++) {
        }
    }
    while (in >> word) {
        if (word.front() == '<' && word.back() == '>') word = word.substr(1, word.size() - 2);
        if (word == "!" || word == "!!" || word == "??") continue;
        moves.push_back(word);
    }
    return moves;
}

// Plays the variation from the current position, each move read as the
// protocol writes it; the position is restored. Empty when every move is
// legal, else the first one that is not.
std::string first_illegal(const std::vector<std::string>& moves, bool uci_line) {
    Move made[MAX_PLY];
    int n = 0;
    std::string bad;
    for (const std::string& text : moves) {
        Move m = dummy_move;
        const int ok = uci_line ? match_move_text(text.c_str(), &m) : match_san_input(text.c_str(), &m) == 1;
        if (!ok || n + 1 >= MAX_PLY) {
            bad = text;
            break;
        }
        made[n] = m;
        make_move(&made[n], 0);
        n++;
    }
    while (n > 0) unmake_move(&made[--n], 0);
    return bad;
}

// Every variation either protocol prints, in every line of a search, is a
// sequence of legal moves, replayed from the position set up afresh: en
// passant with a discovered check (b6 through d4 onto f2 after d4 cxd3)
// once let an illegal reply into the variation, and so did a capture by a
// pinned piece at the depth limit (cxd3 after Qxb2, three lines).
TEST_F(MultiPv, EveryPrintedVariationIsLegal) {
    struct Case {
        Variant v;
        const char* name;  // the rule set in UCI_Variant and xboard's variant
        const char* fen;
        const char* hands;  // the same hands for the set-up of the replay
        int depth, lines;
    } cases[] = {
        {NORMAL, "chess", "rnb1kb1r/p4ppp/1q2p3/3p3n/2p1P3/2N2PPP/PPPP1KB1/RNBQ3R w kq - 0 11", nullptr, 6, 1},
        {NORMAL, "chess", "rnb1kb1r/p4ppp/1q2p3/3p3n/2pPP3/2N2PPP/PPP2KB1/RNBQ3R b kq d3 0 11", nullptr, 6, 1},
        {NORMAL, "chess", "rnb1kb1r/p4ppp/1q2p3/3p3n/2p1P3/2N2PPP/PPPP1KB1/RNBQ3R w kq - 0 11", nullptr, 5, 3},
        {NORMAL, "chess", "r3k2r/1P4pp/8/3Pp3/8/8/p5PP/R3K2R w KQkq e6 0 1", nullptr, 7, 1},
        {CRAZYHOUSE, "crazyhouse", "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R[Pn] w KQkq - 0 5",
         "[P] [n]", 6, 1},
    };
    auto check_lines = [](const Case& c, const std::string& out, bool uci_lines, const std::string& what) {
        static const std::regex thinking("[ \\d]\\d +-?\\d+ +\\d+ +\\d+  .*");
        std::string board_fen = c.fen;
        const size_t bracket = board_fen.find('[');
        if (bracket != std::string::npos) board_fen.erase(bracket, board_fen.find(']') - bracket + 1);
        int count = 0;
        for (const std::string& l : lines_of(out)) {
            const bool printed = uci_lines ? l.rfind("info ", 0) == 0 && l.find(" pv ") != std::string::npos
                                           : std::regex_match(l, thinking);
            if (!printed) continue;
            count++;
            setup(c.v, board_fen.c_str(), c.hands);
            EXPECT_EQ(first_illegal(variation_of(l, uci_lines), uci_lines), "") << what << "\n" << l;
        }
        EXPECT_GT(count, 0) << what << "\n" << out;
    };
    for (const char* profile : {"classic", "modern"}) {
        for (const Case& c : cases) {
            const std::string what = std::string(profile) + " " + c.name + " " + c.fen;
            ASSERT_EQ(choose_profile(profile), 1);
            multi_pv = c.lines;

            uci_begin();
            uci(std::string("setoption name UCI_Variant value ") + c.name);
            uci("ucinewgame");
            uci(std::string("position fen ") + c.fen);
            const std::string answer = uci("go depth " + std::to_string(c.depth));
            use_xboard_mode(0);
            uci_out = stdout;
            check_lines(c, answer, true, "uci " + what);

            reset_loop_state();
            run_line("xboard");
            run_line("protover 2");
            run_line(c.v == NORMAL ? "variant normal" : (std::string("variant ") + c.name).c_str());
            run_line("new");
            run_line(("sd " + std::to_string(c.depth)).c_str());
            run_line(std::string("setboard ").append(c.fen).c_str());
            const std::string analysis = run_line("analyze");
            run_line("exit");
            check_lines(c, analysis, false, "xboard " + what);
            reset_loop_state();
        }
    }
}

}  // namespace
