#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "interface/commands.h"
#include "interface/game.h"
#include "interface/report.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/perft.h"
#include "position/zobrist.h"
#include "position/notation.h"
#include "search/think.h"
#include "loop_fixture.h"
#include "search_setup.h"
#include "snapshot.h"

namespace {

class Game : public ::testing::Test {
protected:
    void SetUp() override {
        reset_loop_state();
        display_on = 0;
        force_mode = 1;
    }

    std::string run(const char* text) { return run_line(text); }

    Move think_quietly() {
        testing::internal::CaptureStdout();
        Move m = think();
        testing::internal::GetCapturedStdout();
        return m;
    }
};

TEST_F(Game, MovesAreRecordedAndTakenBackExactly) {
    PositionSnapshot start = PositionSnapshot::take();
    const char* moves[] = {"e2e4", "d7d5", "e4d5", "g8f6", "f1b5", "c7c6", "g1f3", "c6b5", "e1g1"};
    for (const char* m : moves) EXPECT_EQ(run(m), "") << m;
    EXPECT_EQ(game_ply, 9);
    EXPECT_EQ(pn_root_black, 1);
    EXPECT_EQ(std::string(game_text), "e2e4d7d5e4d5g8f6f1b5c7c6g1f3c6b5e1g1");
    EXPECT_EQ(run("undo"), "Move number : 9\n");
    EXPECT_EQ(pn_root_black, 0);
    for (int i = 0; i < 4; i++) run("remove");
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(PositionSnapshot::take().diff(start), "");
    // Taking back more than there is changes nothing.
    run("remove");
    run("undo");
    EXPECT_EQ(PositionSnapshot::take().diff(start), "");
}

// A repetition is claimed only when the position stands for the third time
// with the same castling rights: after Ke2 and Ke1 the placement of 2...e5
// comes back without them, and an interface refuses that claim.
TEST_F(Game, RepetitionClaimNeedsTheSameCastlingRights) {
    const char* moves[] = {"e2e4", "e7e5", "e1e2", "e8e7", "e2e1", "e7e8", "g1f3", "g8f6", "f3g1", "f6g8"};
    for (const char* m : moves) EXPECT_EQ(run(m), "") << m;
    ply = 1;
    EXPECT_EQ(is_draw(), 1);  // the placement of game position 2, a third time
    EXPECT_EQ(claimable_repetition(), 0);
    ply = 0;
    for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) EXPECT_EQ(run(m), "") << m;
    ply = 1;
    EXPECT_EQ(claimable_repetition(), 1);  // positions 6, 10 and 14 are the same
    ply = 0;
}

// The same in crazyhouse with the hands: a placement that comes back with
// other pieces in hand is no repetition to claim.
TEST_F(Game, RepetitionClaimNeedsTheSameHands) {
    run("variant crazyhouse");
    run("setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    for (const char* m : {"e1d1", "e8d8", "d1e1", "d8e8"}) EXPECT_EQ(run(m), "") << m;
    run("holding [P] []");
    for (const char* m : {"e1d1", "e8d8", "d1e1", "d8e8"}) EXPECT_EQ(run(m), "") << m;
    ply = 1;
    EXPECT_EQ(is_draw(), 1);
    EXPECT_EQ(claimable_repetition(), 0);
    ply = 0;
}

TEST_F(Game, RemoveWithOneMoveChangesNothing) {
    run("e2e4");
    PositionSnapshot after = PositionSnapshot::take();
    run("remove");
    EXPECT_EQ(game_ply, 1);
    EXPECT_EQ(PositionSnapshot::take().diff(after), "");
}

TEST_F(Game, IllegalAndShapedLines) {
    EXPECT_EQ(run("e2e5"), "Illegal move: e2e5 (the pawn on e2 cannot go to e5)\n");
    EXPECT_EQ(run("z9a0"), "Illegal move: z9a0 (no such square)\n");
    use_xboard_mode(1);
    EXPECT_EQ(run("e2e5"), "Illegal move: e2e5\n");
    EXPECT_EQ(run("E2E4"), "");
    EXPECT_EQ(game_ply, 1);
    EXPECT_EQ(board[E4], WPAWN);
}

TEST_F(Game, GameRecordLimitRefusesFurtherMoves) {
    // Knights shuffle without repetition checks at the game level.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < MAX_GAME_PLY; i++) run(cycle[i % 4]);
    EXPECT_EQ(game_ply, MAX_GAME_PLY);
    std::string out = run("g1f3");
    EXPECT_NE(out.find("refused"), std::string::npos);
    EXPECT_EQ(game_ply, MAX_GAME_PLY);
    EXPECT_EQ(board[G1], WKNIGHT);
}

struct ThinkCase {
    const char* name;
    Variant variant;
    const char* fen;
    int computer;
    int result;
    const char* move;  // coordinate text of the returned move, "" for none
    int as_giveaway = 0;
};

class ThinkResults : public Game, public ::testing::WithParamInterface<ThinkCase> {};

TEST_P(ThinkResults, DetectsTheEndOfTheGame) {
    const ThinkCase& c = GetParam();
    variant = c.variant;
    giveaway = c.as_giveaway;
    set_piece_values(c.variant);
    ASSERT_EQ(read_fen(c.fen), 1);
    hash_history[0] = hash;
    computer_side = c.computer;
    max_depth = 4;
    fixed_move_time = 500;
    PositionSnapshot before = PositionSnapshot::take();
    Move m = think_quietly();
    ply = 0;
    EXPECT_EQ(PositionSnapshot::take().diff(before), "") << c.name;
    EXPECT_EQ(game_result, c.result) << c.name;
    char text[16] = "";
    if (m.from || m.target) move_to_coord(text, m);
    if (c.move) EXPECT_STREQ(text, c.move) << c.name;
    else EXPECT_NE(text[0], '\0') << c.name;
}

const ThinkCase THINK_CASES[] = {
    {"mate_in_one", NORMAL, "6k1/5ppp/8/8/8/8/8/R5K1 w - -", WHITE, RESULT_WHITE_MATES, "a1a8"},
    {"mated", NORMAL, "R5k1/5ppp/8/8/8/8/8/6K1 b - -", BLACK, RESULT_WHITE_MATES, ""},
    {"stalemate", NORMAL, "7k/5Q2/6K1/8/8/8/8/8 b - -", BLACK, RESULT_DRAW, ""},
    {"only_move", NORMAL, "7k/8/8/8/8/8/6q1/7K w - -", WHITE, RESULT_NONE, "h1g2"},
    {"suicide_without_pieces_wins", SUICIDE, "8/8/8/8/8/8/8/7p w - -", WHITE, RESULT_WHITE_MATES, ""},
    // Suicide stalemate: fewer pieces wins, equal is a draw; giveaway: the side without moves wins.
    {"suicide_blocked_fewer_wins", SUICIDE, "8/7p/8/p7/P7/8/8/8 w - -", WHITE, RESULT_WHITE_MATES, ""},
    {"suicide_blocked_equal_draws", SUICIDE, "8/8/8/p7/P7/8/8/8 w - -", WHITE, RESULT_DRAW, ""},
    {"suicide_blocked_more_loses", SUICIDE, "8/8/8/p7/P7/P7/8/8 w - -", WHITE, RESULT_BLACK_MATES, ""},
    {"giveaway_blocked_wins", SUICIDE, "8/8/8/p7/P7/P7/8/8 w - -", WHITE, RESULT_WHITE_MATES, "", 1},
    {"losers_stalemated_wins", LOSERS, "7k/8/8/8/8/1q6/8/K7 w - -", WHITE, RESULT_WHITE_MATES, ""},
    // Losers: a side with nothing but its king has won; no move is played,
    // whichever side is to move (with both kings bare white is counted first).
    {"losers_bare_king_to_move_wins", LOSERS, "k7/8/8/8/8/8/8/q3K3 w - -", WHITE, RESULT_WHITE_MATES, ""},
    {"losers_bare_king_black_wins", LOSERS, "4k3/8/8/8/8/8/8/4K2R b - -", BLACK, RESULT_BLACK_MATES, ""},
    {"losers_opponent_bare_king_won", LOSERS, "4k3/8/8/8/8/8/8/4K2R w - -", WHITE, RESULT_BLACK_MATES, ""},
    {"losers_both_kings_bare", LOSERS, "8/8/8/8/8/8/8/4K2k w - -", WHITE, RESULT_WHITE_MATES, ""},
    // One legal move: the game is over all the same.
    {"losers_bare_king_only_move", LOSERS, "8/8/8/8/8/8/1q6/K6k w - -", WHITE, RESULT_WHITE_MATES, ""},
    // b2b4 leaves black without moves and with more pieces: white wins by it.
    // (Three pieces: with more, the proof-number search may pick a longer win.)
    {"suicide_stalemating_the_side_with_more", SUICIDE, "8/8/1p6/1p6/8/8/1P6/8 w - -", WHITE,
     RESULT_WHITE_MATES, "b2b4"},
    {"ordinary_position", NORMAL, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", BLACK,
     RESULT_NONE, nullptr},
};

TEST_F(Game, OnlyMoveIsPlayedAtOnceAndCreditsTheIncrement) {
    ASSERT_EQ(read_fen("7k/8/8/8/8/8/6q1/7K w - -"), 1);
    tc_increment = 3;
    time_bank = 10;
    testing::internal::CaptureStdout();
    Move m = think();
    std::string out = testing::internal::GetCapturedStdout();
    ply = 0;
    EXPECT_EQ(m.from, H1);
    EXPECT_EQ(m.target, G2);
    EXPECT_EQ(time_bank, 310);
    EXPECT_EQ(out, "");
}

// After "new" a search depends on nothing searched before it, as in a fresh
// process: the same position at the same depth takes the same nodes whether
// or not a shallower search of it came first.
TEST_F(Game, NewGameSearchesFromAFreshState) {
    struct Case {
        const char* variant;
        const char* setboard;
        int depth;
    } cases[] = {
        {"variant normal", "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", 5},
        {"variant crazyhouse", "setboard r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", 5},
    };
    fresh_tables();
    for (const auto& c : cases) {
        auto nodes_after_new = [&](int depth) {
            run("new");
            run(c.variant);
            run(c.setboard);
            quiet_search_settings(depth);
            fixed_move_time = 10000000;
            think_quietly();
            fixed_move_time = 0;
            game_result = RESULT_NONE;
            ply = 0;
            return node_count;
        };
        const long first = nodes_after_new(c.depth);
        nodes_after_new(c.depth - 1);
        const long again = nodes_after_new(c.depth);
        EXPECT_EQ(again, first) << c.variant;
        EXPECT_GT(first, 100) << c.variant << ": a search, not a book move";
    }
}

INSTANTIATE_TEST_SUITE_P(All, ThinkResults, ::testing::ValuesIn(THINK_CASES),
                         [](const ::testing::TestParamInfo<ThinkCase>& i) { return std::string(i.param.name); });

}  // namespace

// Take-back across a change of the hands or of the rule set: the hands never
// go below zero and nothing appears in them that no capture put there.
struct TakeBackCase {
    const char* name;
    const char* lines[8];
    long perft1;  // after the lines, white to move after 1. e4 d5
};

const TakeBackCase TAKE_BACK_CASES[] = {
    {"hands_reset_then_undo", {"variant crazyhouse", "e2e4", "d7d5", "e4d5", "holding [] []", "undo"}, 31},
    {"normal_capture_undone_in_crazyhouse", {"e2e4", "d7d5", "e4d5", "variant crazyhouse", "undo"}, 31},
    {"bughouse_capture_undone_in_crazyhouse",
     {"variant bughouse", "e2e4", "d7d5", "e4d5", "variant crazyhouse", "undo"}, 31},
    {"crazyhouse_capture_undone_in_normal",
     {"variant crazyhouse", "e2e4", "d7d5", "e4d5", "variant normal", "undo", "variant crazyhouse"}, 31},
    {"hand_kept_until_undo", {"variant crazyhouse", "e2e4", "d7d5", "e4d5", "d8d5", "undo", "undo"}, 31},
};

void PrintTo(const TakeBackCase& c, std::ostream* os) { *os << c.name; }

class TakeBack : public Game, public ::testing::WithParamInterface<TakeBackCase> {};

TEST_P(TakeBack, HandsStayConsistent) {
    const TakeBackCase& c = GetParam();
    for (const char* l : c.lines)
        if (l) run(l);
    for (int side = 0; side < 2; side++)
        for (int p = 0; p < 16; p++) EXPECT_EQ(holding[side][p], 0) << c.name << " side " << side << " piece " << p;
    EXPECT_EQ(hold_hash, HOLD_HASH_START) << c.name;
    perft_nodes = 0;
    perft(1);
    EXPECT_EQ(perft_nodes, c.perft1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(All, TakeBack, ::testing::ValuesIn(TAKE_BACK_CASES),
                         [](const ::testing::TestParamInfo<TakeBackCase>& i) { return std::string(i.param.name); });

TEST_F(Game, CrazyhouseTakeBackRestoresTheHandsExactly) {
    run("variant crazyhouse");
    run("e2e4");
    run("d7d5");
    PositionSnapshot before = PositionSnapshot::take();
    run("e4d5");
    EXPECT_EQ(holding[0][WPAWN], 1);
    run("undo");
    EXPECT_EQ(PositionSnapshot::take().diff(before), "");
}
