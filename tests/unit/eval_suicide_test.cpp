#include "eval/suicide.h"

#include "eval_fixture.h"

namespace {

using SuicideEval = EvalTest;

TEST_F(SuicideEval, Tables) {
    EXPECT_EQ(SUICIDE_PST[D4], 25);
    EXPECT_EQ(SUICIDE_PST[B3], 2);
    EXPECT_EQ(SUICIDE_PST[H8], -20);
    EXPECT_EQ(SQUARE_COLOUR[A1], 1);
    EXPECT_EQ(SQUARE_COLOUR[B1], 0);
    EXPECT_EQ(SQUARE_COLOUR[B2], 1);
    EXPECT_EQ(SQUARE_COLOUR[H8], 1);
    EXPECT_EQ(SQUARE_COLOUR[C8], 0);
}

TEST_F(SuicideEval, OppositeBishopScalingTruncatesTowardZero) {
    EXPECT_EQ(opposite_bishop_scale(101, 16), 50);
    EXPECT_EQ(opposite_bishop_scale(-101, 16), -50);
    EXPECT_EQ(opposite_bishop_scale(-194, 5), -30);
    EXPECT_EQ(opposite_bishop_scale(31, 31), 30);
}

struct Worked {
    const char* name;
    const char* fen;
    int expected;
};

const Worked WORKED[] = {
    // White e4 -7: a black pawn on e6 (s + 24) spares it the exposure penalty
    // although d5 is attacked. Black e6 -17, and f5 (its s - 11) is attacked
    // by e4: +30 for white.
    {"pawn two squares ahead", "8/8/4p3/8/4P3/8/8/8 w - -", 40},
    // Black e6 has its own pawn on e4 (s - 24): no penalty although f5 is
    // attacked by g4. g4 -2, e6 -12, e4 4, material -15.
    {"black pawn's own pawn two ahead", "8/8/4p3/8/4p1P1/8/8/8 w - -", -9},
    // e3 meets the f5 pattern but d4 has two black attackers (knight c6,
    // bishop a7): no penalty; f5 meets the e3 pattern with g4 unattacked: +30.
    {"pattern with two attackers", "8/b7/2n5/5p2/8/4P3/8/8 w - -", -169},
    // The square in front of a4 towards the frame counts as attacked by the
    // bishop on c8, whose diagonal ends there, with no attacker counted:
    // 30 against white.
    {"frame square at the end of a diagonal", "2b5/8/8/8/P7/8/8/8 w - -", -44},
    // The same for black h5 and the knight on g3 a jump from the frame.
    {"frame square a knight jump away", "8/8/8/7p/8/6N1/8/8 w - -", 198},
    // c5 in front of d4 has two attackers (bishop a7, knight e6): no penalty.
    {"two attackers in front", "8/b7/4n3/8/3P4/8/8/8 w - -", -164},
    // Isolated passed pawn on the a-file: 15 + (-10 + 8 - 8 - 12 - 5 - 8 + 39 + 10 - 20).
    {"white passed a-pawn", "8/8/8/P7/8/8/8/8 w - -", 9},
    {"black passed h-pawn", "8/8/8/8/7p/8/8/8 w - -", -9},
    // Kings 15 and 2, bishops 18 each: 13, then 4/32 of it.
    {"opposite bishops, four pieces", "2b4k/8/8/8/8/8/8/2B1K3 w - -", 1},
    {"same-coloured bishops", "3b3k/8/8/8/8/8/8/2B1K3 w - -", 13},
    // A knight on d4: 13 + 150 + 25 + 32 = 220, five pieces: 34.375.
    {"opposite bishops, white knight", "2b4k/8/8/8/3N4/8/8/2B1K3 w - -", 34},
    {"opposite bishops, black knight", "2b4k/8/8/3n4/8/8/8/2B1K3 w - -", -30},
    // White holds bishops of both colours: no reduction for either side.
    {"bishops of both colours", "2b4k/8/8/8/8/8/8/2BBK3 w - -", 27},
};

TEST_F(SuicideEval, WorkedPositions) {
    for (const Worked& w : WORKED) {
        setup(SUICIDE, w.fen);
        EXPECT_EQ(suicide_score(), w.expected) << w.name;
    }
}

TEST_F(SuicideEval, InitialPositionIsLevel) {
    setup(SUICIDE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(suicide_score(), 0);
}

// Pawns on their last rank (only reachable through a set-up) read the
// squares beyond the array as frame and are never attacked from there.
TEST_F(SuicideEval, PawnsOnTheLastRankStayInBounds) {
    setup(SUICIDE, "PPPPPPPP/8/8/8/8/8/8/pppppppp w - -");
    EXPECT_EQ(suicide_score(), 0);
}

}  // namespace
