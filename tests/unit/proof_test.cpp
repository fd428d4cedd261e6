#include <gtest/gtest.h>

#include <string>

#include "interface/report.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "proof/pn.h"
#include "search_setup.h"
#include "snapshot.h"

namespace {

class Proof : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_tables();
        clear_search_state();
        quiet_search_settings();
        pn_max_nodes = 200000;
        win_announced = 0;
        pn_forced_win = 0;
        pn_root_black = 0;
        book_ply = 99;  // no book moves
        phase = OPENING;
    }
    void TearDown() override { pn_max_nodes = 200000; }
};

std::string coord(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, m);
    return text;
}

// "prove" with a budget in seconds; returns what it printed.
std::string prove(int seconds = 60) {
    pn_time_budget = seconds * 100;
    testing::internal::CaptureStdout();
    prove_position();
    return testing::internal::GetCapturedStdout();
}

std::string verdict_of(const std::string& out) {
    for (const char* v : {"WON", "LOST", "UNKNOWN"})
        if (out.find(std::string("This position is ") + v + ".") != std::string::npos) return v;
    return "none";
}

// Forced results established with fairy-stockfish in the same rule set
// ("score mate N" at 1-3 s a position; N < 0: the side to move is the one
// mated / losing). The losers and suicide terms are its own variants of
// those names; its suicide referees positions without moves by piece count.
struct ProofCase {
    Variant v;
    const char* fen;
    const char* hands;
    const char* verdict;
    const char* source;
};

const ProofCase PROOFS[] = {
    {NORMAL, "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", nullptr, "WON", "mate 2"},
    {NORMAL, "r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", nullptr, "WON", "mate 2"},
    {NORMAL, "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", nullptr, "WON", "mate 3"},
    {NORMAL, "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1BNR b kq - 0 1", nullptr, "WON", "mate 3"},
    {NORMAL, "3k4/8/8/3K4/8/8/8/7R w - - 0 1", nullptr, "WON", "mate 3"},
    {NORMAL, "r6k/6pp/8/6N1/8/1Q6/8/6K1 w - - 0 1", nullptr, "WON", "mate 4"},
    {NORMAL, "k7/8/1K6/8/8/8/8/7R b - - 0 1", nullptr, "LOST", "mate -1"},
    {CRAZYHOUSE, "7k/8/8/8/8/8/8/K7 w - - 0 1", "[RR] []", "WON", "mate 2"},
    {CRAZYHOUSE, "3rk3/8/8/8/8/8/8/K7 w - - 0 1", "[QQ] []", "WON", "mate 2"},
    {CRAZYHOUSE, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[QN] []", "WON", "mate 3"},
    {CRAZYHOUSE, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[BBR] []", "WON", "mate 4"},
    {SUICIDE, "8/8/8/8/3b4/8/8/R6K w - - 0 1", nullptr, "WON", "mate 2"},
    {SUICIDE, "8/8/2k5/8/8/8/4N3/6B1 w - - 0 1", nullptr, "WON", "mate 2"},
    {SUICIDE, "8/8/8/3pp3/8/8/2PPP3/8 w - - 0 1", nullptr, "WON", "mate 3"},
    {SUICIDE, "8/8/1n6/8/8/8/8/R1BN4 w - - 0 1", nullptr, "WON", "mate 4"},
    {SUICIDE, "8/2p5/8/8/8/8/5P2/8 w - - 0 1", nullptr, "WON", "mate 9"},
    {SUICIDE, "8/8/8/8/8/8/p7/R7 w - - 0 1", nullptr, "LOST", "mate -1"},
    {SUICIDE, "r7/8/8/8/8/8/8/1NB5 w - - 0 1", nullptr, "LOST", "mate -2"},
    {SUICIDE, "rn6/8/8/8/8/8/8/6NR w - - 0 1", nullptr, "LOST", "mate -3"},
    {SUICIDE, "8/1b6/8/8/8/8/8/RN6 w - - 0 1", nullptr, "LOST", "mate -5"},
    {LOSERS, "k7/p7/8/8/8/8/8/K1R5 w - - 0 1", nullptr, "WON", "mate 2"},
    {LOSERS, "4k3/4p3/8/8/8/8/4N3/4K3 w - - 0 1", nullptr, "WON", "mate 4"},
    {LOSERS, "4k3/4p3/8/8/8/8/3B4/4K3 w - - 0 1", nullptr, "WON", "mate 4"},
    {LOSERS, "4k3/4p3/8/8/8/8/3BN3/4K3 w - - 0 1", nullptr, "WON", "mate 5"},
    {LOSERS, "7k/8/8/8/8/8/r7/K1R5 w - - 0 1", nullptr, "LOST", "mate -1"},
    // Far beyond reach: the pool runs out first.
    {NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", nullptr, "UNKNOWN", "start"},
};

TEST_F(Proof, KnownForcedResults) {
    for (const ProofCase& c : PROOFS) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.source);
        setup(c.v, c.fen, c.hands);
        const PositionSnapshot before = PositionSnapshot::take();
        const std::string out = prove();
        EXPECT_EQ(verdict_of(out), c.verdict) << out;
        EXPECT_EQ(PositionSnapshot::take().diff(before), "");
        if (std::string(c.verdict) == "WON") {
            // The line starts with the suggested move.
            EXPECT_NE(out.find("PV: " + coord(pn_move) + " "), std::string::npos) << out;
            EXPECT_EQ(pn_forced_win, 1);
        } else {
            EXPECT_EQ(out.find("PV: "), std::string::npos);
        }
        EXPECT_LE(pn_pool_peak, static_cast<size_t>(pn_max_nodes) * sizeof(PNNode));
        pn_forced_win = 0;
    }
}

TEST_F(Proof, MateInOne) {
    setup(NORMAL, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    const std::string out = prove();
    EXPECT_NE(out.find("This position is WON.\nPV: a1a8 \n"), std::string::npos) << out;
    EXPECT_EQ(coord(pn_move), "a1a8");
    EXPECT_EQ(game_result, RESULT_NONE);
}

TEST_F(Proof, OutputLinesByMode) {
    setup(NORMAL, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    std::string out = prove();
    EXPECT_NE(out.find("P: 0 D: 100000000 N: 18 S: 17 Mem: 0.00M Iters: 1 MaxDepth: 0\nTime : "), std::string::npos)
        << out;
    use_xboard_mode(2);
    post_thinking = 1;
    out = prove();
    EXPECT_NE(out.find("tellics whisper proof 0, disproof 100000000, 18 nodes, 1 forwards, 1 iters, highest depth 0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PV: a1a8 \ntellics kibitz Forced win in 1 moves.\n\n"), std::string::npos) << out;
    EXPECT_EQ(win_announced, 1);
    // Announced once a game.
    out = prove();
    EXPECT_EQ(out.find("kibitz"), std::string::npos) << out;
}

TEST_F(Proof, RootDecidedBeforeAnyMove) {
    struct Case {
        Variant v;
        const char* fen;
        const char* expected;  // whole output; "" for a root already lost
        int result;
    } cases[] = {
        // The side to move has no pieces left: it has won.
        {SUICIDE, "8/8/8/8/8/8/8/r7 w - - 0 1", "\n1-0 {White mates}\n\n", RESULT_WHITE_MATES},
        {SUICIDE, "8/8/8/8/8/8/8/R7 b - - 0 1", "\n0-1 {Black mates}\n\n", RESULT_BLACK_MATES},
        // The other side has won already: nothing is printed.
        {SUICIDE, "8/8/8/8/8/8/8/R7 w - - 0 1", "", RESULT_NONE},
        {LOSERS, "k7/8/8/8/8/8/8/KR6 w - - 0 1", "", RESULT_NONE},
        {NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "", RESULT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setup(c.v, c.fen);
        game_result = RESULT_NONE;
        const std::string out = prove();
        if (c.expected[0]) {
            EXPECT_NE(out.find("This position is WON.\nPV: "), std::string::npos) << out;
            EXPECT_EQ(out.substr(out.find("PV: ") + 4), c.expected);
        } else {
            EXPECT_EQ(out, "");
            EXPECT_EQ(coord(pn_move), coord(dummy_move));
        }
        EXPECT_EQ(game_result, c.result);
    }
}

TEST_F(Proof, TerminalValues) {
    struct Case {
        Variant v;
        const char* fen;
        int attacker_black;
        int value;
    } cases[] = {
        // Losers: being checkmated wins, and so does a bare king.
        {LOSERS, "R6k/6pp/8/8/8/8/8/K7 b - - 0 1", 1, PN_TRUE},
        {LOSERS, "R6k/6pp/8/8/8/8/8/K7 b - - 0 1", 0, PN_FALSE},
        {LOSERS, "k7/8/8/8/8/8/8/KR6 w - - 0 1", 1, PN_TRUE},
        {LOSERS, "k7/8/8/8/8/8/8/KR6 w - - 0 1", 0, PN_FALSE},
        // A check with an escape decides nothing.
        {LOSERS, "R6k/7p/8/8/8/8/8/K7 b - - 0 1", 1, PN_UNKNOWN},
        // Normal chess: mate, and a check that can be answered.
        {NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, PN_TRUE},
        {NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1, PN_FALSE},
        {NORMAL, "R5k1/6pp/8/8/8/8/8/6K1 b - - 0 1", 0, PN_UNKNOWN},
        // Crazyhouse: a drop that blocks the check.
        {CRAZYHOUSE, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, PN_UNKNOWN},
        // Suicide: having no pieces.
        {SUICIDE, "8/8/8/8/8/8/8/r7 w - - 0 1", 0, PN_TRUE},
        {SUICIDE, "8/8/8/8/8/8/8/r7 w - - 0 1", 1, PN_FALSE},
        {SUICIDE, "8/8/8/8/8/8/p7/R7 w - - 0 1", 0, PN_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setup(c.v, c.fen, c.v == CRAZYHOUSE ? "[] [n]" : nullptr);
        pn_root_black = c.attacker_black;
        PNNode n{};
        pn_evaluate(&n);
        EXPECT_EQ(n.evaluated, 1);
        EXPECT_EQ(n.value, c.value);
    }
}

// A side without moves: suicide counts the pieces, giveaway and losers let
// that side win.
TEST_F(Proof, SideWithoutMoves) {
    struct Case {
        const char* fen;
        int as_giveaway;
        int value;  // white attacking, white to move
    } cases[] = {
        {"8/7p/8/8/p7/P7/8/8 w - - 0 1", 0, PN_TRUE},  // fewer pieces
        {"8/8/8/8/p7/P7/8/8 w - - 0 1", 0, PN_DRAW},   // as many
        {"8/8/8/8/p7/P7/8/8 w - - 0 1", 1, PN_TRUE},   // giveaway
        {"8/8/8/8/pp6/PP6/8/7P w - - 0 1", 0, PN_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setup(SUICIDE, c.fen, nullptr, c.as_giveaway);
        ply = 1;
        pn_root_black = 0;
        ASSERT_NE(pn_begin(), nullptr);
        PNNode n{};
        n.parent = PN_NO_NODE;
        pn_evaluate(&n);
        const int grew = pn_expand(&n);
        if (c.value == PN_UNKNOWN) {
            EXPECT_EQ(n.expanded, 1);
        } else {
            EXPECT_EQ(grew, 1);
            EXPECT_EQ(n.expanded, 0);
            EXPECT_EQ(n.value, c.value);
            // Decided: it does not grow again.
            EXPECT_EQ(pn_expand(&n), 0);
        }
        pn_end();
    }
}

TEST_F(Proof, LeafNumbersGrowWithPly) {
    setup(NORMAL, "k7/8/8/8/8/8/PP5P/K5N1 w - - 0 1");  // ten legal moves
    for (int attacker_black : {0, 1}) {
        pn_root_black = attacker_black;
        PNNode n{};
        n.evaluated = 1;
        n.value = PN_UNKNOWN;
        ply = 100;
        pn_set_numbers(&n);
        ply = 0;
        const int proof = attacker_black ? 12 : 3, disproof = attacker_black ? 3 : 12;
        EXPECT_EQ(n.proof, proof);
        EXPECT_EQ(n.disproof, disproof);
    }
}

// Three legal moves (a3, a4, f7); the search proves the pawn moves lost
// (the run ends when the pool is full, so the figures do not depend on speed;
// console mode, as input is never pending there).
TEST_F(Proof, ForcedReplyIsPlayedWithoutSearch) {
    setup(SUICIDE, "k7/8/2p2P2/8/7n/8/P7/8 w - - 0 1");
    ply = 1;
    const PositionSnapshot before = PositionSnapshot::take();
    fixed_move_time = 30000;
    testing::internal::CaptureStdout();
    const Move m = think();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("tellics whisper Forced reply\n"), std::string::npos) << out;
    EXPECT_EQ(coord(m), "f6f7");
    EXPECT_EQ(pn_forced_win, 1);
    EXPECT_EQ(node_count, 0);  // no alpha-beta search
    EXPECT_EQ(root_lost[0] + root_lost[1] + root_lost[2], 2);
    EXPECT_EQ(PositionSnapshot::take().diff(before), "");
}

TEST_F(Proof, CheckMoveRefutesOnlyLosingMoves) {
    struct Case {
        const char* fen;
        const char* winning;  // nullptr: every move loses
    } cases[] = {
        {"rn6/8/8/8/8/8/8/6NR w - - 0 1", nullptr},  // fairy-stockfish: mate -3
        {"8/8/1n6/8/8/8/8/R1BN4 w - - 0 1", "a1a8"},  // fairy-stockfish: mate 4
    };
    for (const Case& c : cases) {
        setup(SUICIDE, c.fen);
        Move list[MAX_MOVES];
        gen_moves(list);
        const int count = num_moves;
        int refuted = 0;
        for (int i = 0; i < count; i++) {
            SCOPED_TRACE(std::string(c.fen) + " " + coord(list[i]));
            pn_refuted = 0;
            pn_move = list[0];
            pn_time_budget = 6000;
            testing::internal::CaptureStdout();
            const Move r = pn_check_move(list[i]);
            const std::string out = testing::internal::GetCapturedStdout();
            EXPECT_EQ(out.rfind("P: ", 0), 0u) << out;
            EXPECT_EQ(ply, 0);
            if (pn_refuted) {
                refuted++;
                EXPECT_EQ(coord(r), coord(pn_move));
            } else {
                EXPECT_EQ(coord(r), coord(list[i]));
            }
            if (c.winning && coord(list[i]) == c.winning) {
                EXPECT_EQ(pn_refuted, 0);
            }
        }
        if (c.winning) {
            EXPECT_GT(refuted, 0);
        } else {
            EXPECT_EQ(refuted, count);
        }
    }
}

TEST_F(Proof, PoolStaysWithinItsBound) {
    struct Case {
        int nodes;
        const char* fen;
        const char* verdict;
    } cases[] = {
        {1, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "UNKNOWN"},  // no room for one expansion
        {100, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "UNKNOWN"},
        {2000, "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", "WON"},
        {2000, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "UNKNOWN"},
        {30000, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nodes) + " " + c.fen);
        setup(NORMAL, c.fen);
        pn_max_nodes = c.nodes;
        const std::string out = prove();
        EXPECT_EQ(verdict_of(out), c.verdict) << out;
        EXPECT_LE(pn_pool_peak, static_cast<size_t>(c.nodes) * sizeof(PNNode));
    }
}

// Every move loses (fairy-stockfish: mate -3). With no time for the search
// before the alpha-beta search, each move it chooses is refuted by the check
// and the think restarts until every move is marked, then plays its own.
// All the passes share the move's 2 cs, so a slow build may run out of time
// before every move is marked: then it plays what it has.
TEST_F(Proof, RefutedMovesRestartTheThink) {
    setup(SUICIDE, "rn6/8/8/8/8/8/8/6NR w - - 0 1");
    use_xboard_mode(2);
    post_thinking = 1;
    fixed_move_time = 2;  // a third of it is no time at all
    pn_max_nodes = 20000;  // small pools keep the passes quick
    max_depth = 2;
    testing::internal::CaptureStdout();
    const Move m = think();
    const std::string out = testing::internal::GetCapturedStdout();
    use_xboard_mode(0);
    post_thinking = 0;
    EXPECT_NE(out.find(", 0 losers, highest depth 0, primary 0, secondary 0\n"), std::string::npos) << out;
    ASSERT_NE(out.find("tellics whisper " + std::to_string(restarts) + " restart(s), ended up with "),
              std::string::npos)
        << out;
    ASSERT_LE(legal_root_moves, 10);
    EXPECT_GE(restarts, 1);
    EXPECT_LE(restarts, legal_root_moves);
    EXPECT_EQ(all_root_lost, restarts == legal_root_moves ? 1 : 0);
    EXPECT_NE(coord(m), coord(dummy_move));
}

// More losing moves than restarts (fairy-stockfish: mate -3), and no time
// for the proof-number search to suggest one: after the last restart (the
// tenth, or the last the move's time allows) the think keeps the move its
// search chose, and the whisper names that move.
TEST_F(Proof, LastRestartKeepsTheSearchedMove) {
    setup(SUICIDE, "8/1B6/8/6rb/8/8/8/7B w - - 0 1");
    use_xboard_mode(2);
    post_thinking = 1;
    fixed_move_time = 2;
    pn_max_nodes = 20000;
    max_depth = 2;
    testing::internal::CaptureStdout();
    const Move m = think();
    const std::string out = testing::internal::GetCapturedStdout();
    use_xboard_mode(0);
    post_thinking = 0;
    ASSERT_GT(legal_root_moves, 10);
    EXPECT_GE(restarts, 1);
    EXPECT_LE(restarts, 10);
    ASSERT_NE(coord(m), coord(dummy_move));
    char san[MOVE_TEXT_SIZE];
    move_to_san(san, m);
    EXPECT_NE(out.find("tellics whisper " + std::to_string(restarts) + " restart(s), ended up with " +
                       std::string(san) + "\n"),
              std::string::npos)
        << out;
    // It is one of the moves the search chose, not the last one generated.
    EXPECT_NE(out.find(std::string(" ") + san + " "), std::string::npos) << out;
}

// Refuted moves restart the think within the time of the move: a fixed
// time is a ceiling for all the passes and their checks, a clock's plan
// gets at most another plan. (Each refutation used to restart with a fresh
// budget: "st 1" took 4.6 s here.) The bound allows for the polls'
// overshoot and slow builds.
TEST_F(Proof, RestartsStayWithinTheTimeOfTheMove) {
    struct Case {
        int fixed, clock_left, ceiling;
    } cases[] = {{100, 0, 100}, {0, 300, 58}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fixed) + " " + std::to_string(c.clock_left));
        setup(SUICIDE, "1n4nr/1pp1pk1p/3q2p1/R7/1p4b1/8/3KPP1P/1NB2BNR w - - 0 12");
        clear_tt();
        fixed_move_time = c.fixed;
        moves_per_tc = 0;
        tc_minutes = tc_seconds = tc_increment = tc_increment_cs = 0;
        time_left = opp_time_left = c.clock_left;
        time_bank = 0;
        const TimeStamp start = read_clock();
        testing::internal::CaptureStdout();
        const Move m = think();
        const std::string out = testing::internal::GetCapturedStdout();
        const int took = elapsed_cs(read_clock(), start);
        EXPECT_NE(coord(m), coord(dummy_move));
        EXPECT_EQ(move_ceiling, c.ceiling);
        EXPECT_LE(took, c.ceiling + 50) << restarts << " restart(s)\n" << out;
        // Every pass's budget fits in what the ceiling had left.
        int budgets = 0;
        for (size_t at = out.find("Time for move : "); at != std::string::npos;
             at = out.find("Time for move : ", at + 1)) {
            EXPECT_LE(std::atoi(out.c_str() + at + 16), c.ceiling);
            budgets += 1;
        }
        EXPECT_EQ(budgets, restarts + 1);
    }
    fixed_move_time = 0;
}

}  // namespace
