/*
 * Tests the playing-strength limit from the option text down to the moves it picks. The options,
 * the rating-to-level mapping and the search share global state, so the fixture puts the limit's
 * globals back around its tests. Searches run on whatever position is current: a test sets up the
 * board, sets the limit, rating and seed, and only then thinks. Limited searches go through
 * think_limited, while unlimited ones at a fixed depth serve as the yardstick for the move, score
 * or node count.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "interface/options.h"
#include "position/makemove.h"
#include "search/strength.h"
#include "search_setup.h"

namespace {

class Strength : public ::testing::Test {
protected:
    void SetUp() override {
        setup(NORMAL, nullptr);
        strength_limited = 0;
        strength_elo = STRENGTH_ELO_DEFAULT;
    }
    // Restores more than SetUp does, since the tests also change the profile and the search
    // helpers set the depth. The limit is cleared before the profile is chosen, because under a
    // limit the rating decides which profile plays.
    void TearDown() override {
        strength_limited = 0;
        strength_elo = STRENGTH_ELO_DEFAULT;
        strength_node_cap = 0;
        choose_profile("classic");
        max_depth = 40;
    }
};

// Only one stdout capture can be active at a time, so this must not be called while another
// capture is open. Reading the text also ends the capture.
std::string uci_option_lines() {
    testing::internal::CaptureStdout();
    print_uci_options(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string xboard_option_lines() {
    testing::internal::CaptureStdout();
    print_xboard_option_features(stdout);
    return testing::internal::GetCapturedStdout();
}

// Rows are matched up to the newline, so a changed default or range fails here. The printed
// default is the current value: 1600 from SetUp at first, 1350 once the loop has set it.
TEST_F(Strength, OptionRowsInBothProtocols) {
    const std::string uci = uci_option_lines();
    EXPECT_NE(uci.find("option name UCI_LimitStrength type check default false\n"), std::string::npos) << uci;
    EXPECT_NE(uci.find("option name UCI_Elo type spin default 1600 min 1200 max 2000\n"), std::string::npos) << uci;
    const std::string xb = xboard_option_lines();
    EXPECT_NE(xb.find("feature option=\"UCI_LimitStrength -check 0\"\n"), std::string::npos) << xb;
    EXPECT_NE(xb.find("feature option=\"UCI_Elo -spin 1600 1200 2000\"\n"), std::string::npos) << xb;

    char why[OPTION_REASON_SIZE];
    for (int protocol : {FOR_UCI, FOR_XBOARD}) {
        // The lower-case name and the value "on" check that lookup ignores case and that a switch
        // takes more words than true and false.
        EXPECT_EQ(set_engine_option(protocol, "uci_limitstrength", "on", why), 1) << why;
        EXPECT_EQ(strength_limited, 1);
        EXPECT_EQ(set_engine_option(protocol, "UCI_Elo", "1350", why), 1) << why;
        EXPECT_EQ(strength_elo, 1350);
        EXPECT_EQ(set_engine_option(protocol, "UCI_LimitStrength", "false", why), 1) << why;
        EXPECT_EQ(strength_limited, 0);
    }
    // The current values are what the lists show.
    EXPECT_NE(uci_option_lines().find("option name UCI_Elo type spin default 1350 min 1200 max 2000\n"),
              std::string::npos);
}

TEST_F(Strength, BadValuesRefusedAndTheOldOnesKept) {
    struct Case {
        const char* name;
        const char* value;
        const char* reason;
    };
    // 1199 and 2001 lie one step outside each end of the range. Reasons are matched as substrings,
    // so some rows give only the start of the message.
    const Case cases[] = {
        {"UCI_Elo", "1199", "UCI_Elo takes a whole number from 1200 to 2000, not '1199'"},
        {"UCI_Elo", "2001", "UCI_Elo takes a whole number from 1200 to 2000, not '2001'"},
        {"UCI_Elo", "", "UCI_Elo takes a whole number"},
        {"UCI_Elo", "1500x", "UCI_Elo takes a whole number"},
        {"UCI_Elo", "-1800", "UCI_Elo takes a whole number"},
        {"UCI_LimitStrength", "2", "UCI_LimitStrength takes true or false, not '2'"},
        {"UCI_LimitStrength", "", "UCI_LimitStrength takes true or false"},
    };
    // The limit starts on so that a refused value stored as 0 would be noticed.
    strength_limited = 1;
    strength_elo = 1600;
    for (int protocol : {FOR_UCI, FOR_XBOARD}) {
        for (const Case& c : cases) {
            // Cleared for each case, so a message left by the previous one cannot satisfy the
            // check.
            char why[OPTION_REASON_SIZE] = "";
            EXPECT_EQ(set_engine_option(protocol, c.name, c.value, why), 0) << c.name << "=" << c.value;
            EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
            EXPECT_EQ(strength_limited, 1);
            EXPECT_EQ(strength_elo, 1600);
        }
    }
}

TEST(StrengthLevels, CapGrowsAndSpreadShrinksWithTheRatingInEachProfile) {
    // Each profile's range on its own: the modern search starts again from a
    // smaller cap above the classic top.
    const int ranges[][2] = {{STRENGTH_ELO_MIN, STRENGTH_CLASSIC_TOP}, {STRENGTH_CLASSIC_TOP + 1, STRENGTH_ELO_MAX}};
    StrengthLevel prev{};
    for (const auto& r : ranges) {
        // Starting afresh in each range keeps the comparison from crossing the profile boundary,
        // where the cap drops.
        prev = strength_level(r[0]);
        // Steps of 25 reach 1800 exactly from 1200, but from 1801 the last rating tried is 1976,
        // as the next would be 2001. Equal neighbours pass; only a step in the wrong direction
        // fails.
        for (int elo = r[0] + 25; elo <= r[1]; elo += 25) {
            const StrengthLevel l = strength_level(elo);
            EXPECT_GE(l.nodes, prev.nodes) << elo;
            EXPECT_LE(l.spread, prev.spread) << elo;
            prev = l;
        }
    }
    // Here prev holds the last level sampled in the upper range, at 1976.
    EXPECT_GT(prev.nodes, 10 * strength_level(STRENGTH_ELO_MIN).nodes);
    EXPECT_GT(strength_level(STRENGTH_ELO_MIN).spread, 0);
    EXPECT_EQ(strength_profile(STRENGTH_CLASSIC_TOP), PROFILE_CLASSIC);
    EXPECT_EQ(strength_profile(STRENGTH_CLASSIC_TOP + 1), PROFILE_MODERN);
    // Out of range: the nearest level.
    EXPECT_EQ(strength_level(0).nodes, strength_level(STRENGTH_ELO_MIN).nodes);
    EXPECT_EQ(strength_level(5000).nodes, strength_level(STRENGTH_ELO_MAX).nodes);
}

// The chosen profile and the one that plays are kept apart. With the limit on, the rating alone
// decides: modern chosen at 1800 plays classic, and classic chosen at 1801 plays modern.
TEST_F(Strength, TheLimitPlaysItsLevelsProfileAndGivesTheChosenOneBack) {
    struct Case {
        const char* chosen;
        const char* limit;
        const char* elo;
        int plays;
    };
    const Case cases[] = {
        {"classic", "false", "1900", PROFILE_CLASSIC}, {"modern", "false", "1500", PROFILE_MODERN},
        {"modern", "true", "1500", PROFILE_CLASSIC},   {"modern", "true", "1800", PROFILE_CLASSIC},
        {"classic", "true", "1801", PROFILE_MODERN},   {"classic", "true", "2000", PROFILE_MODERN},
    };
    char why[OPTION_REASON_SIZE];
    for (const Case& c : cases) {
        // Any order of the three options ends in the same profile.
        ASSERT_EQ(set_engine_option(FOR_UCI, "UCI_Elo", c.elo, why), 1) << why;
        ASSERT_EQ(set_engine_option(FOR_UCI, "UCI_LimitStrength", c.limit, why), 1) << why;
        ASSERT_EQ(choose_profile(c.chosen), 1);
        EXPECT_EQ(search_profile, c.plays) << c.chosen << " " << c.limit << " " << c.elo;
        // Repeats the same rating, now after the profile choice, to show that the last option set
        // does not win by being last.
        ASSERT_EQ(set_engine_option(FOR_UCI, "UCI_Elo", c.elo, why), 1) << why;
        EXPECT_EQ(search_profile, c.plays) << c.chosen << " " << c.limit << " " << c.elo;
        // The option shows what was chosen, and the limit off gives it back.
        EXPECT_NE(uci_option_lines().find(std::string("option name Search type combo default ") + c.chosen),
                  std::string::npos);
        ASSERT_EQ(set_engine_option(FOR_UCI, "UCI_LimitStrength", "false", why), 1) << why;
        EXPECT_EQ(search_profile, std::string(c.chosen) == "modern" ? PROFILE_MODERN : PROFILE_CLASSIC);
    }
}

struct Searched {
    Move move;
    long nodes;
    // Last iteration finished, which tells a caller whether the cap can be held against the node
    // count.
    int depth;
};

// Thinks on the current position with no clock limit and by default no
// depth limit (so the cap ends the search), the output swallowed.
Searched think_limited(int depth_limit = 40) {
    // Clearing what earlier searches left makes the result depend on the position, level and seed.
    // Callers seed before calling.
    fresh_tables();
    clear_search_state();
    quiet_search_settings(depth_limit);
    fixed_move_time = 10000000;
    testing::internal::CaptureStdout();
    const Move m = think();
    testing::internal::GetCapturedStdout();
    fixed_move_time = 0;
    game_result = RESULT_NONE;
    ply = 0;
    return {m, node_count, completed_depth};
}

TEST_F(Strength, LimitedSearchesPlayLegalMovesWithinTheCap) {
    const char* const fens[] = {
        nullptr,
        "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
        "8/5pk1/6p1/8/3R4/6P1/5PKP/2r5 b - - 0 40",
        "4k3/8/8/8/8/8/4q3/R3K3 w Q - 0 1",  // in check: one way out, played unsearched
    };
    strength_limited = 1;
    for (const char* profile : {"classic", "modern"}) {
        choose_profile(profile);
        for (int elo : {1200, 1500, 1700}) {
            strength_elo = elo;
            const long cap = strength_level(elo).nodes;
            for (const char* fen : fens) {
                setup(NORMAL, fen);
                // A fixed seed per rating makes a failure repeatable.
                strength_seed(static_cast<uint64_t>(elo));
                const Searched s = think_limited();
                const std::string where = std::string(profile) + " " + std::to_string(elo) + " " + (fen ? fen : "start");
                EXPECT_TRUE(is_legal(s.move)) << where;
                // Iteration 1 always completes; past it the cap holds to a few nodes.
                if (s.depth > 1) {
                    // A search that got no further than iteration 1 is exempt, since that
                    // iteration finishes even when it passes the cap.
                    EXPECT_LE(s.nodes, cap + 16) << where;
                }
            }
        }
    }
}

TEST_F(Strength, BonusesVaryTheChoiceAtTheLowestLevel) {
    setup(NORMAL, nullptr);
    const Move unlimited = think_to_depth(4).move;
    // A set of names, so seeds that agree on a move count once: twelve seeds must give at least
    // four different moves.
    std::set<std::string> low;
    for (uint64_t seed = 1; seed <= 12; seed++) {
        strength_limited = 1;
        strength_seed(seed);
        strength_elo = STRENGTH_ELO_MIN;
        low.insert(move_name(think_limited().move));
        // Off again: the same move as before, whatever the seed.
        strength_limited = 0;
        EXPECT_TRUE(same_move(think_to_depth(4).move, unlimited)) << seed;
    }
    EXPECT_GE(low.size(), 4u);
}

// Plays m on the game position, as the command loop does.
void play(const Move& m) {
    // make_move takes a list and an index, so the move is looked up in a freshly generated list.
    Move list[MAX_MOVES];
    const int count = gen_rule_moves(list, in_check());
    for (int i = 0; i < count; i++) {
        if (!same_move(list[i], m)) continue;
        make_move(list, i);
        // The move now belongs to the game and not to a search, so ply returns to 0 and the new
        // position's hash is stored under the advanced game_ply.
        ply = 0;
        game_ply += 1;
        hash_history[game_ply] = hash;
        return;
    }
    // FAIL needs a function returning void, and it leaves only this helper, not the calling test.
    FAIL() << "not in the list: " << move_name(m);
}

TEST_F(Strength, NoQueenLeftHangingFrom1800) {
    // The queen on d4 is attacked by the pawn on e5; half its squares are
    // covered by a pawn, the knight, the bishop or the queen.
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/3Q4/8/PPP2PPP/RNB1KBNR w KQkq - 0 4";
    for (const char* profile : {"classic", "modern"}) {
        choose_profile(profile);
        for (int elo : {1800, 2000}) {
            for (uint64_t seed = 1; seed <= 4; seed++) {
                // Set up again for each seed, because play has changed the board.
                setup(NORMAL, fen);
                strength_limited = 1;
                strength_elo = elo;
                strength_seed(seed);
                // (Depth 6 sees the loss; the level's cap or spread may only shorten it.)
                const Move m = think_limited(6).move;
                ASSERT_TRUE(is_legal(m));
                play(m);
                // Judged by a full search: the reply wins no piece.
                strength_limited = 0;
                // The opponent is now to move, so a high score means the limited move lost
                // material.
                EXPECT_LT(think_to_depth(5).score, 250) << profile << " " << elo << " seed " << seed << ": " << move_name(m);
            }
        }
    }
}

TEST_F(Strength, OffLeavesNodeCountsUnchanged) {
    const char* fen = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
    for (const char* profile : {"classic", "modern"}) {
        choose_profile(profile);
        setup(NORMAL, fen);
        const Outcome before = think_to_depth(6);
        // A limited search in between, then the limit off at another rating.
        strength_limited = 1;
        // Run only for what it might leave behind; its result is not used.
        think_to_depth(6);
        strength_limited = 0;
        strength_elo = STRENGTH_ELO_MAX;
        const Outcome after = think_to_depth(6);
        // The strictest of the three checks: a search disturbed by leftovers could still reach the
        // same move and score through a different number of nodes.
        EXPECT_EQ(after.nodes, before.nodes) << profile;
        EXPECT_TRUE(same_move(after.move, before.move)) << profile;
        EXPECT_EQ(after.score, before.score) << profile;
    }
}

}  // namespace
