/*
 * Tests the search behind the "modern" profile through two entry points. Some tests call
 * search_modern directly on a node placed one ply below the root and then inspect the position,
 * the table or the principal variation. Others run think_to_depth and compare the move, score and
 * node count it returns. The engine keeps its state in globals, so a position is set up before a
 * search, and direct calls also clear the tables and search state first. RULE_CASES supplies the
 * positions wherever a property must hold across variants.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/makemove.h"
#include "search/modern.h"
#include "search_setup.h"
#include "snapshot.h"

namespace {

// Selects the modern profile for a test and afterwards puts back the globals the tests change. The
// ASSERT in SetUp keeps a test body from running, and passing, on the wrong search.
class ModernSearch : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_tables();
        clear_search_state();
        quiet_search_settings();
        phase = MIDDLEGAME;
        ASSERT_EQ(choose_profile("modern"), 1);
    }
    void TearDown() override {
        // SearchProfile expects to start on "classic", so a profile left selected here would break
        // it in the same process.
        choose_profile("classic");
        ply = 0;
        fifty = 0;
        captures = 0;
        set_piece_values(NORMAL);
        variant = NORMAL;
        max_depth = 40;
    }
};

struct RuleCase {
    Variant v;
    const char* fen;
    // White's pieces in hand, then Black's, in brackets; null in the variants without drops.
    const char* hands;
};

// Chosen for state that is easy to restore wrongly: en passant squares, castling rights, pawns one
// step from promotion, pieces in hand and forced captures.
const RuleCase RULE_CASES[] = {
    {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3pP3/2PP4/2N2N2/PP3PPP/R2QKB1R w KQ d6 0 8", nullptr},
    {NORMAL, "r3k2r/1P4pp/8/3Pp3/8/8/p5PP/R3K2R w KQkq e6 0 1", nullptr},
    {NORMAL, "8/8/4k3/8/8/3K4/4P3/8 w - - 0 1", nullptr},  // pawn ending: no null move
    {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[PN] [pb]"},
    {BUGHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[QR] [pp]"},
    {SUICIDE, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 2", nullptr},
    {LOSERS, "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", nullptr},
    {LOSERS, "rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3", nullptr},  // capture forced
};

}  // namespace

TEST(SearchProfile, NamesChooseAndUnknownKeeps) {
    EXPECT_STREQ(search_profile_name(), "classic");
    EXPECT_EQ(choose_profile("Modern"), 1);
    EXPECT_STREQ(search_profile_name(), "modern");
    // The trailing space and the extra letter show that names are neither trimmed nor matched by
    // prefix, although case is ignored.
    for (const char* bad : {"fast", "", "modern ", "classicx"}) {
        char why[OPTION_REASON_SIZE];
        EXPECT_EQ(choose_profile(bad, why), 0) << bad;
        EXPECT_EQ(std::string(why), std::string("unknown search profile '") + bad + "' (classic or modern)");
        EXPECT_STREQ(search_profile_name(), "modern") << bad;
    }
    EXPECT_EQ(choose_profile("classic"), 1);
    EXPECT_STREQ(search_profile_name(), "classic");
}

TEST_F(ModernSearch, PositionRestoredAndNodesSearched) {
    for (const auto& c : RULE_CASES) {
        setup(c.v, c.fen, c.hands);
        fresh_tables();
        clear_search_state();
        clear_modern_tables();
        // Comes before the snapshot because it changes the ply, which would otherwise show up as a
        // difference.
        as_child_of_root(6);
        PositionSnapshot before = PositionSnapshot::take();
        search_modern(-MATE, MATE, 6, 0);
        EXPECT_EQ(PositionSnapshot::take().diff(before), "") << c.fen << " variant " << c.v;
        // Without this, a search that returned at once would pass the restore check.
        EXPECT_GT(node_count, 0) << c.fen;
    }
}

TEST_F(ModernSearch, ThinkReturnsALegalMoveDeterministically) {
    for (const auto& c : RULE_CASES) {
        setup(c.v, c.fen, c.hands);
        const Outcome a = think_to_depth(7);
        // Serves twice: is_legal needs the original position, and the second run must start from
        // the same one.
        setup(c.v, c.fen, c.hands);
        EXPECT_TRUE(is_legal(a.move)) << c.fen << " variant " << c.v << " " << move_name(a.move);
        const Outcome b = think_to_depth(7);
        EXPECT_TRUE(same_move(a.move, b.move)) << c.fen;
        EXPECT_EQ(a.nodes, b.nodes) << c.fen;
    }
}

TEST_F(ModernSearch, MatesFoundAtTheirDistance) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        int moves, depth;
    } cases[] = {
        {NORMAL, "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", nullptr, 1, 4},
        {NORMAL, "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", nullptr, 2, 7},
        {NORMAL, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - 0 1", nullptr, 2, 7},
        {NORMAL, "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", nullptr, 3, 9},
        {NORMAL, "1r5k/6pp/8/6N1/2Q5/8/8/6K1 w - - 0 1", nullptr, 4, 11},  // smothered mate
        {CRAZYHOUSE, "6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", "[R] []", 1, 4},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        const Outcome o = think_to_depth(c.depth);
        // The root is ply 1 and a mated node scores its ply minus MATE. Mate in 1 ends at ply 2,
        // giving MATE - 2; mate in 4 ends at ply 8, giving MATE - 8.
        EXPECT_EQ(o.score, MATE - 2 * c.moves) << c.fen;
    }
    // The side to move is mated in two.
    setup(NORMAL, "7k/6pp/7N/8/2Q5/8/8/6K1 b - - 0 1");
    // Black is mated at ply 5, after two moves by each side.
    EXPECT_EQ(think_to_depth(8).score, 5 - MATE);
}

TEST_F(ModernSearch, LeavesTheClassicSearchAsItWas) {
    // A modern search between two classic ones changes nothing the classic
    // one reads: the node counts and moves stay the same.
    for (const auto& c : RULE_CASES) {
        choose_profile("classic");
        setup(c.v, c.fen, c.hands);
        const Outcome a = think_to_depth(5);
        choose_profile("modern");
        setup(c.v, c.fen, c.hands);
        // The result is dropped; only what this run leaves behind matters.
        think_to_depth(7);
        choose_profile("classic");
        setup(c.v, c.fen, c.hands);
        const Outcome b = think_to_depth(5);
        EXPECT_TRUE(same_move(a.move, b.move)) << c.fen;
        EXPECT_EQ(a.nodes, b.nodes) << c.fen;
        EXPECT_EQ(a.score, b.score) << c.fen;
    }
}

TEST_F(ModernSearch, SearchesDeeperThanClassicForTheNodes) {
    // The point of the profile: at equal depth far fewer nodes than the
    // classic search in a normal middlegame.
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";
    setup(NORMAL, fen);
    const long modern_nodes = think_to_depth(8).nodes;
    choose_profile("classic");
    setup(NORMAL, fen);
    const long classic_nodes = think_to_depth(8).nodes;
    // Multiplying avoids a truncating division: 100000 modern nodes need more than 500000 classic
    // ones.
    EXPECT_LT(modern_nodes * 5, classic_nodes);
}

TEST_F(ModernSearch, TableEntriesNameTheBestMoveForEveryReader) {
    // The node's best move goes into the table (a move code with drops, a
    // list index without); table_move_index, which the ponder move and the
    // table continuation read through, finds it in the full move list.
    for (const auto& c : RULE_CASES) {
        setup(c.v, c.fen, c.hands);
        // Reads the rules of the variant just set up, so it must follow setup.
        if (!rule_set().modern_search) continue;
        fresh_tables();
        clear_search_state();
        clear_modern_tables();
        as_child_of_root(6);
        const int score = search_modern(-MATE, MATE, 6, 0);
        ASSERT_FALSE(is_mate_score(score)) << c.fen;
        int stored = -1, threat = 0, null_ok = 1, s = 0;
        // The full window makes the score exact, and the probe relies on the search having
        // returned to the same node.
        ASSERT_EQ(probe_tt(&s, -MATE, MATE, &stored, &threat, &null_ok, 0), EXACT) << c.fen;
        Move list[MAX_MOVES];
        const int n = gen_rule_moves(list, in_check());
        const int i = table_move_index(list, n, stored);
        ASSERT_GE(i, 0) << c.fen << " variant " << c.v;
        // Row and column 2 hold the best move at ply 2, the node searched.
        EXPECT_TRUE(same_move(list[i], pv_table[2][2])) << c.fen << " " << move_name(list[i]);
        EXPECT_EQ(table_move_index(list, n, NO_MOVE), -1) << c.fen;
    }
}
