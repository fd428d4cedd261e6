#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "position/makemove.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/switches.h"
#include "search_setup.h"
#include "snapshot.h"

namespace {

// search of the current position as a child of the root (ply 2).
int search_node(int depth, int alpha = -MATE, int beta = MATE, int is_null = 0) {
    as_child_of_root();
    return search(alpha, beta, depth, is_null);
}

class Search : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_tables();
        clear_search_state();
        quiet_search_settings();
        phase = MIDDLEGAME;
        opt_futility = 1;
        opt_drop_reduction = 1;
        opt_drop_pruning = 0;
        opt_one_reply = 0;
        opt_recapture = 0;
    }
    void TearDown() override {
        ply = 0;
        fifty = 0;
        captures = 0;
        set_piece_values(NORMAL);
        variant = NORMAL;
        max_depth = 40;
    }
};

TEST_F(Search, NodesWithoutMoves) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        int score;
        int as_giveaway = 0;
    } cases[] = {
        {NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", nullptr, 2 - MATE},      // checkmate
        {NORMAL, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", nullptr, 0},                // stalemate
        {CRAZYHOUSE, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "[] []", 2 - MATE},
        // Suicide: without moves the side with fewer pieces wins, equal is a draw.
        {SUICIDE, "8/8/8/p7/P7/8/8/8 w - - 0 1", nullptr, 0},                  // blocked, 1 against 1
        {SUICIDE, "8/7p/8/p7/P7/8/8/8 w - - 0 1", nullptr, MATE - 2},          // blocked, 1 against 2
        {SUICIDE, "8/8/8/p7/P7/P7/8/8 w - - 0 1", nullptr, 2 - MATE},          // blocked, 2 against 1
        // Giveaway: the side without moves wins whatever the count.
        {SUICIDE, "8/8/8/p7/P7/8/8/8 w - - 0 1", nullptr, MATE - 2, 1},
        {SUICIDE, "8/8/8/p7/P7/P7/8/8 w - - 0 1", nullptr, MATE - 2, 1},
        {SUICIDE, "8/8/8/8/8/8/8/k7 w - - 0 1", nullptr, MATE - 2},            // nothing left: wins
        {LOSERS, "7k/8/8/8/8/1q6/8/K7 w - - 0 1", nullptr, MATE - 2},          // stalemated: wins
        {LOSERS, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", nullptr, MATE - 2},      // mated: wins
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands, c.as_giveaway);
        for (int depth : {1, 3}) {
            fresh_tables();
            EXPECT_EQ(search_node(depth), c.score) << c.fen << " variant " << c.v << " depth " << depth;
            EXPECT_EQ(ply, 2);
        }
    }
    // With a knight in hand black blocks the back-rank check.
    setup(CRAZYHOUSE, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "[] [n]");
    EXPECT_GT(search_node(1), -MATE_BOUND);
}

TEST_F(Search, FiftyMoveRule) {
    setup(NORMAL, "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    fifty = 101;
    EXPECT_EQ(search_node(3), 0);
    int score, move = -1, threat, null_ok;
    EXPECT_EQ(probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 0), TT_MISS) << "nothing stored";
    fifty = 0;
    fresh_tables();
    EXPECT_GT(search_node(3), 500);

    setup(NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");
    fifty = 101;
    EXPECT_EQ(search_node(2), 2 - MATE) << "a mate still counts";
}

TEST_F(Search, NullMoveRules) {
    // Depth 1: the null move is the only place where one can be tried.
    struct Case {
        Variant v;
        int is_null, following, tries;
    } cases[] = {
        {NORMAL, 0, 0, 1}, {NORMAL, 1, 0, 0}, {NORMAL, 0, 1, 0},
        {CRAZYHOUSE, 0, 0, 1}, {SUICIDE, 0, 0, 0}, {LOSERS, 0, 0, 1},
    };
    for (const auto& c : cases) {
        setup(c.v, "r3k2r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/R3K2R w - - 0 1", c.v == CRAZYHOUSE ? "[] []" : nullptr);
        fresh_tables();
        clear_search_state();
        PositionSnapshot before = PositionSnapshot::take();
        as_child_of_root();
        following_pv = c.following;
        PositionSnapshot at_node = PositionSnapshot::take();
        search(-MATE, MATE, 1, c.is_null);
        EXPECT_EQ(null_tries, c.tries) << "variant " << c.v << " is_null " << c.is_null << " pv " << c.following;
        EXPECT_EQ(PositionSnapshot::take().diff(at_node), "");
        ply = 0;
        EXPECT_EQ(PositionSnapshot::take().diff(before), "");
    }
    // In check: no null move (iteration 0 keeps the check from extending).
    setup(NORMAL, "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");
    clear_search_state();
    as_child_of_root(0);
    search(-MATE, MATE, 1, 0);
    EXPECT_EQ(null_tries, 0);
}

TEST_F(Search, MateThreatExtendsAndIsStored) {
    // After a null move black mates with Ra1; with beta far below the
    // material balance only the mate makes the null-move search fail high.
    setup(NORMAL, "r5k1/5ppp/8/8/8/8/6PP/7K w - - 0 1");
    search_node(4, -1100, -1000);
    EXPECT_GE(threat_exts, 1);
    ply = 2;
    int score, move, threat = 0, null_ok;
    ASSERT_NE(probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 0), TT_MISS);
    EXPECT_EQ(threat, 1);
}

TEST_F(Search, FutilityReturnsFmaxAndStoresNothing) {
    // White is 1300 down in material; nothing captures or checks.
    const char* fen = "r2qk3/8/8/8/8/8/P7/6K1 w - - 0 1";
    struct Case {
        int depth, alpha, beta, result;
    } cases[] = {
        {1, -1000, -900, -1300 + 150},
        {2, -700, -600, -1300 + 500},
        {3, -300, -200, -1300 + 500},  // razored to depth 2 first
    };
    for (const auto& c : cases) {
        setup(NORMAL, fen);
        fresh_tables();
        clear_search_state();
        EXPECT_EQ(search_node(c.depth, c.alpha, c.beta), c.result) << "depth " << c.depth;
        EXPECT_EQ(futility_prunes, 7);
        int score, move, threat, null_ok;
        ply = 2;
        EXPECT_EQ(probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 0), TT_MISS);
    }
    // Off in the endgame phase and without the switch.
    for (int off : {0, 1}) {
        setup(NORMAL, fen);
        clear_search_state();
        phase = off ? ENDGAME : MIDDLEGAME;
        opt_futility = off ? 1 : 0;
        search_node(1, -1000, -900);
        EXPECT_EQ(futility_prunes, 0);
    }
}

TEST_F(Search, DropReductionAndPruning) {
    const char* fen = "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5";
    // Reduction: drops at depth 2 and more, off the principal variation.
    for (int on : {1, 0}) {
        setup(CRAZYHOUSE, fen, "[N] []");
        fresh_tables();
        clear_search_state();
        opt_drop_reduction = on;
        search_node(2);
        EXPECT_EQ(drop_reductions > 0, on == 1);
    }
    // Pruning at depth 1: exactly the drops onto squares the opponent
    // attacks more often than the dropping side.
    setup(CRAZYHOUSE, fen, "[N] []");
    Move list[MAX_MOVES];
    gen_moves(list);
    int expected = 0, drops = 0;
    for (int i = 0; i < num_moves; i++) {
        if (list[i].from != 0) continue;
        make_move(list, i);
        if (check_legal(list, i, 0)) {
            drops++;
            int w = count_attackers(list[i].target, WHITE), b = count_attackers(list[i].target, BLACK);
            expected += b > w;
        }
        unmake_move(list, i);
    }
    ASSERT_GT(expected, 0);
    ASSERT_LT(expected, drops);
    fresh_tables();
    clear_search_state();
    opt_futility = 0;
    opt_drop_pruning = 1;
    search_node(1);
    EXPECT_EQ(futility_prunes, expected);
}

TEST_F(Search, RecaptureAndOneReplySwitches) {
    // Recapture: 1. Nxd5 Nxd5 takes a knight back for a knight two plies
    // from the horizon.
    for (int on : {1, 0}) {
        setup(NORMAL, "4k3/8/5n2/3n4/8/2N5/8/4K3 w - - 0 1");
        fresh_tables();
        clear_search_state();
        opt_recapture = on;
        search_node(3);
        EXPECT_EQ(recapture_exts > 0, on == 1) << "recapture " << on;
    }
    // One reply: the only move out of check leaves a stored entry that
    // extends the next, deeper visit of the node.
    for (int on : {1, 0}) {
        setup(NORMAL, "6rk/8/8/8/8/8/8/1r5K w - - 0 1");
        fresh_tables();
        clear_search_state();
        opt_one_reply = on;
        search_node(1);
        const long before = threat_exts;
        search_node(2);
        EXPECT_EQ(threat_exts > before, on == 1) << "one reply " << on;
    }
}

TEST_F(Search, EachSettingOffItsDefaultIsSearchedAsSet) {
    // The search compiled with the defaults as constants searches the tree
    // that reading them gives; search() takes it only while every setting
    // holds its default, and one setting changed here changes the tree.
    struct Case {
        const char* name;
        int* setting;
        int value;
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {"futility", &opt_futility, 0, NORMAL, "r2qk3/8/8/8/8/8/P7/6K1 w - - 0 1", nullptr},
        {"drop reduction", &opt_drop_reduction, 0, CRAZYHOUSE,
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[N] []"},
        {"drop pruning", &opt_drop_pruning, 1, CRAZYHOUSE,
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[N] []"},
        {"recapture", &opt_recapture, 1, NORMAL, "4k3/8/5n2/3n4/8/2N5/8/4K3 w - - 0 1", nullptr},
    };
    enum Code { WITH_DEFAULTS, AS_SET, DISPATCHED };
    for (const auto& c : cases) {
        auto nodes = [&](Code code, int value) {
            setup(c.v, c.fen, c.hands);
            fresh_tables();
            clear_search_state();
            const int saved = *c.setting;
            *c.setting = value;
            as_child_of_root();
            if (code == WITH_DEFAULTS)
                search_with<DefaultSwitches>(-MATE, MATE, 3, 0);
            else if (code == AS_SET)
                search_with<SwitchesAsSet>(-MATE, MATE, 3, 0);
            else
                search(-MATE, MATE, 3, 0);
            *c.setting = saved;
            return node_count;
        };
        const long by_default = nodes(WITH_DEFAULTS, *c.setting);
        EXPECT_EQ(nodes(AS_SET, *c.setting), by_default) << c.name;
        const long changed = nodes(AS_SET, c.value);
        EXPECT_NE(changed, by_default) << c.name;
        EXPECT_EQ(nodes(DISPATCHED, c.value), changed) << c.name;
    }
}

TEST_F(Search, QuiescenceIllegalAndFilteredCaptures) {
    // The side to move can take the king: ILLEGAL_SCORE unless stand pat cuts.
    setup(NORMAL, "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1");
    ply = 2;
    captures = 1;
    EXPECT_EQ(qsearch(-MATE, MATE, 5), ILLEGAL_SCORE);
    int stand = eval();
    EXPECT_EQ(qsearch(-MATE, stand, 5), stand);

    // The only capture is illegal (the knight is pinned): it is ignored.
    setup(NORMAL, "6k1/8/8/8/1b6/5r2/3N4/4K3 w - - 0 1");
    fresh_tables();
    clear_search_state();
    ply = 2;
    captures = 1;
    EXPECT_EQ(qsearch(-MATE, MATE, 5), eval());
    EXPECT_EQ(qnode_count, 0);

    // Rook takes rook defended by a pawn (exchange 0): searched only while
    // 0 >= alpha - stand_pat - 150.
    setup(NORMAL, "4k3/8/2p5/3r4/8/8/8/3RK3 w - - 0 1");
    for (int gap : {100, 150, 151, 200}) {
        fresh_tables();
        clear_search_state();
        ply = 2;
        captures = 1;
        stand = eval();
        int r = qsearch(stand + gap, stand + gap + 500, 5);
        EXPECT_EQ(qnode_count > 0, gap <= 150) << "gap " << gap;
        if (gap > 150) {
            EXPECT_EQ(r, stand) << "stand pat returned below alpha";
        }
    }
    // A negative exchange is never searched.
    setup(NORMAL, "4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    clear_search_state();
    ply = 2;
    captures = 1;
    qsearch(-MATE, MATE, 5);
    EXPECT_EQ(qnode_count, 0);

    // Beyond the depth limit: the static value, not counted.
    max_depth = 5;
    ply = 6;
    node_count = 10;
    qnode_count = 3;
    EXPECT_EQ(qsearch(-MATE, MATE, 5), eval());
    EXPECT_EQ(node_count, 9);
    EXPECT_EQ(qnode_count, 2);
    EXPECT_EQ(pv_len[6], 6);
}

TEST_F(Search, PositionRestoredAfterSearch) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3pP3/2PP4/2N2N2/PP3PPP/R2QKB1R w KQ d6 0 8", nullptr},
        {NORMAL, "r3k2r/1P4pp/8/3Pp3/8/8/p5PP/R3K2R w KQkq e6 0 1", nullptr},
        {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[PN] [pb]"},
        {BUGHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[QR] [pp]"},
        {SUICIDE, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 2", nullptr},
        {LOSERS, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", nullptr},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        fresh_tables();
        clear_search_state();
        as_child_of_root();
        PositionSnapshot before = PositionSnapshot::take();
        search(-MATE, MATE, 4, 0);
        EXPECT_EQ(PositionSnapshot::take().diff(before), "") << c.fen << " variant " << c.v;
        EXPECT_GT(node_count, 0);
    }
}

TEST_F(Search, MatesFoundAtSufficientDepth) {
    // The depth limit is also the deepest ply of the full-width search, so a
    // mate in n needs 2n + 1. (Quiet mates where the defender is in zugzwang,
    // such as king and rook against king, hide behind the null move.)
    struct Case {
        const char* fen;
        int moves, depth;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1, 3},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, 5},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, 5},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", 2, 5},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3, 7},
        {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, 7},
        {"1r5k/6pp/8/6N1/2Q5/8/8/6K1 w - - 0 1", 4, 9},       // smothered mate
        {"5r1k/6pp/8/6N1/2Q5/8/6PP/6K1 w - - 0 1", 4, 9},
    };
    for (const auto& c : cases) {
        setup(NORMAL, c.fen);
        Outcome o = think_to_depth(c.depth);
        EXPECT_EQ(o.score, MATE - 2 * c.moves) << c.fen;
        EXPECT_NE(o.move.target, 0);
    }
    // The side to move is mated in two.
    setup(NORMAL, "7k/6pp/7N/8/2Q5/8/8/6K1 b - - 0 1");
    EXPECT_EQ(think_to_depth(7).score, 5 - MATE);
    // A drop mate in crazyhouse.
    setup(CRAZYHOUSE, "6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", "[R] []");
    Outcome o = think_to_depth(3);
    EXPECT_EQ(o.score, MATE - 2);
    EXPECT_EQ(o.move.from, 0);
}

TEST_F(Search, DeterministicWithFreshTables) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", nullptr},
        {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[P] [p]"},
        // Not 1. d3 e5: a forced win the proof-number search finds before any search.
        {SUICIDE, "rnbqkbnr/p1pppppp/1p6/8/8/4P3/PPPP1PPP/RNBQKBNR w - - 0 2", nullptr},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        Outcome a = think_to_depth(4);
        setup(c.v, c.fen, c.hands);
        Outcome b = think_to_depth(4);
        EXPECT_TRUE(same_move(a.move, b.move)) << c.fen;
        EXPECT_EQ(a.nodes, b.nodes) << c.fen;
        EXPECT_EQ(a.score, b.score) << c.fen;
        EXPECT_GT(a.nodes, 100);
    }
}

TEST_F(Search, DepthLimitHoldsThePerPlyArrays) {
    // An absurd max_depth is held to what the arrays take; searching from
    // the last plies must stay inside them (checked under the sanitizers).
    max_depth = 100000;
    EXPECT_EQ(search_depth_limit(), MAX_SEARCH_DEPTH);
    setup(NORMAL, "4k3/8/8/3q4/8/8/8/R3K2R w KQ - 0 1");
    for (int start : {MAX_SEARCH_DEPTH - 3, MAX_SEARCH_DEPTH, MAX_SEARCH_DEPTH + 1}) {
        clear_search_state();
        as_child_of_root(200);
        ply = start;
        hash_history[game_ply + ply - 1] = hash;
        check_at[ply] = 0;
        PositionSnapshot before = PositionSnapshot::take();
        search(-MATE, MATE, 20, 0);
        EXPECT_EQ(PositionSnapshot::take().diff(before), "") << start;
        captures = 1;
        qsearch(-MATE, MATE, 100000);
        captures = 0;
        EXPECT_EQ(PositionSnapshot::take().diff(before), "") << start;
    }
    max_depth = -3;
    EXPECT_EQ(search_depth_limit(), -3);
    as_child_of_root();
    int r = search(-MATE, MATE, 5, 0);
    EXPECT_EQ(r, eval()) << "a non-positive limit evaluates at once";
}

TEST_F(Search, ClockStopsOrExtendsOnce) {
    setup(NORMAL, nullptr);
    iter_depth = 3;
    time_budget = 100;
    search_start = read_clock();
    search_start.seconds -= 2;
    root_fail_low = 0;
    EXPECT_EQ(check_time_and_input(), 1);
    EXPECT_EQ(stop_search, 1);

    stop_search = 0;
    root_fail_low = 1;
    moves_per_tc = 40;
    tc_minutes = 5;
    tc_seconds = 0;
    time_bank = 0;
    time_left = 30000;
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_time_and_input(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Extended from 100 to 750, time left 30000\n");
    EXPECT_EQ(time_extended, 1);
    search_start.seconds -= 10;
    EXPECT_EQ(check_time_and_input(), 1) << "only once";

    // No extension under a fixed time per move, or with little time left.
    for (int fixed : {1, 0}) {
        stop_search = 0;
        time_extended = 0;
        time_budget = 100;
        fixed_move_time = fixed ? 100 : 0;
        time_left = fixed ? 30000 : 1000;
        EXPECT_EQ(check_time_and_input(), 1);
    }
    // Iteration 1 always finishes.
    stop_search = 0;
    iter_depth = 1;
    EXPECT_EQ(check_time_and_input(), 0);
    fixed_move_time = 0;
    stop_search = 0;
}

}  // namespace
