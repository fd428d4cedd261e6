/*
 * Checks the text the engine prints while thinking: the line with depth, score, elapsed time, node
 * count and variation, the short fail-high and fail-low lines, and the variation as plain text.
 * The fixture puts fixed values into the search globals, and each test fills the variation or
 * makes a root move before capturing stdout. Since the printers read global state, board, ply and
 * variation must agree before the call. Snapshots around some calls show that printing leaves the
 * position unchanged.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "interface/game.h"
#include "position/notation.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "search/output.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "snapshot.h"

namespace {

class Output : public ::testing::Test {
protected:
    void SetUp() override {
        init_zobrist();
        variant = NORMAL;
        set_piece_values(NORMAL);
        init_game();
        compute_hash();
        game_ply = 0;
        clear_tt();
        iter_depth = 5;
        node_count = 1234;
        search_start = read_clock();
        for (int j = 0; j < MAX_PLY; j++) pv_table[1][j] = dummy_move;
        // Variation moves start at index 1 and the length is one past the last, so 1 means an
        // empty variation.
        pv_len[1] = 1;
    }

    // Finds the legal move with the coordinate text in the current position.
    Move find(const char* text) {
        Move m = dummy_move;
        EXPECT_EQ(match_move_text(text, &m), 1) << text;
        return m;
    }

    // Each text is matched in the position reached by the moves before it, so every move is made
    // before the next is looked up. At most seven moves fit, as made[0] stays unused.
    void set_pv(std::initializer_list<const char*> moves) {
        int j = 1;
        Move made[8];
        for (const char* t : moves) {
            Move m = find(t);
            pv_table[1][j] = m;
            made[j] = m;
            make_move(&made[j], 0);
            j++;
        }
        // Taken back last move first, which returns the board to the root; three moves leave j at
        // 4, the stored length.
        for (int k = j - 1; k >= 1; k--) unmake_move(&made[k], 0);
        pv_len[1] = j;
    }

    static std::string capture(void (*f)()) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(Output, ThinkingLineHeadAndVariationInSan) {
    set_pv({"e2e4", "e7e5", "g1f3"});
    PositionSnapshot before = PositionSnapshot::take();
    testing::internal::CaptureStdout();
    print_pv_line(35);
    std::string out = testing::internal::GetCapturedStdout();
    // The time field accepts any one digit because the clock really runs.
    EXPECT_TRUE(std::regex_match(out, std::regex(" 5      35     [0-9]     1234  e4 e5 Nf3 \n"))) << out;
    EXPECT_EQ(PositionSnapshot::take().diff(before), "");
}

TEST_F(Output, EmptyVariationEndsAfterTheHead) {
    iter_depth = 12;
    node_count = 99999999;
    testing::internal::CaptureStdout();
    print_pv_line(-250);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(out, std::regex("12    -250     [0-9] 99999999  \n"))) << out;
}

TEST_F(Output, FirstMoveStillOnTheBoardIsTakenBackAroundTheLine) {
    variant = CRAZYHOUSE;
    set_piece_values(CRAZYHOUSE);
    parse_holding("holding [P] []");
    set_pv({"P@e4", "d7d5"});
    // The board and ply must both say that the root move has been made.
    ply = 1;
    make_move(&pv_table[1][1], 0);  // the root move is on the board, as in root_search
    PositionSnapshot during = PositionSnapshot::take();
    testing::internal::CaptureStdout();
    print_pv_line(10);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("  P@e4 d5 \n"), std::string::npos) << out;
    EXPECT_EQ(PositionSnapshot::take().diff(during), "");
    unmake_move(&pv_table[1][1], 0);
}

TEST_F(Output, ShortLinesForARootMoveOnTheBoard) {
    Move m = find("g1f3");
    ply = 1;
    make_move(&m, 0);
    struct Case {
        void (*print)(int, Move*);
        const char* tail;
    };
    const Case cases[] = {{print_fail_high_hint, "Nf3 !\n"},
                          {print_fail_high, "Nf3 !!\n"},
                          {print_fail_low, "Nf3 ??\n"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        c.print(-20, &m);
        std::string out = testing::internal::GetCapturedStdout();
        // The head is 27 characters: 2 for depth, 8 for score, 6 for time, 9 for nodes and 2
        // spaces.
        EXPECT_TRUE(std::regex_match(out.substr(0, 27), std::regex(" 5     -20     [0-9]     1234  "))) << out;
        EXPECT_EQ(out.substr(out.size() - std::string(c.tail).size()), c.tail);
    }
    // The knight is still on f3, so the printers left the root move made and it can be unmade
    // here.
    EXPECT_EQ(board[F3], WKNIGHT);
    unmake_move(&m, 0);
}

TEST_F(Output, PvTextForTheWhisperLine) {
    set_pv({"d2d4", "g8f6"});
    pv_to_text();
    EXPECT_STREQ(pv_text, "d4 Nf6 ");
}

}  // namespace
