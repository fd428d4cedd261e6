#include "eval/losers.h"

#include "eval_fixture.h"

namespace {

using LosersEval = EvalTest;

struct Worked {
    const char* name;
    const char* fen;
    int expected;
};

const Worked WORKED[] = {
    // Kings 5 and -4; e4 12 (not passed: the d7 pawn), d7 -29; level material.
    {"pawn each", "4k3/3p4/8/8/4P3/8/8/4K3 w - -", 42},
    // Passed a7 187 (rank 7 +50, a-file +14, not isolated +24), knight b8
    // -30 + 12, material -240, black without pawns -200.
    {"passed pawn on the seventh", "1n2k3/P7/8/8/8/8/8/4K3 w - -", -235},
    // A side with only its king has won.
    {"white only king", "4k3/pppppppp/8/8/8/8/8/4K3 w - -", MATE},
    {"black only king", "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - -", -MATE},
    {"both only kings", "4k3/8/8/8/8/8/8/4K3 w - -", MATE},
};

TEST_F(LosersEval, WorkedPositions) {
    for (const Worked& w : WORKED) {
        setup(LOSERS, w.fen);
        EXPECT_EQ(losers_score(), w.expected) << w.name;
    }
}

TEST_F(LosersEval, OnlyKingIsDecisiveForBothSidesToMove) {
    setup(LOSERS, "4k3/pppppppp/8/8/8/8/8/4K3 b - -");
    EXPECT_EQ(eval(), -MATE);
    setup(LOSERS, "4k3/pppppppp/8/8/8/8/8/4K3 w - -");
    reset_ecache();
    EXPECT_EQ(eval(), MATE);
}

// The material term replaces m by 1800 - m (or -1800 - m) for a large lead of
// the engine's side without a passed pawn.
TEST_F(LosersEval, MaterialRule) {
    struct Case {
        const char* fen;
        int computer;
        int m;
        int term;
    } cases[] = {
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", WHITE, 1000, 800},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", WHITE, 2000, -200},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", WHITE, 900, 900},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", WHITE, 901, 899},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", BLACK, 1000, 1000},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", BLACK, -1000, -800},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", BLACK, -2000, 200},
        {"4k3/3p4/8/8/4P3/8/8/4K3 w - -", WHITE, -1000, -1000},
        // A white passed pawn keeps m itself.
        {"1n2k3/P7/8/8/8/8/8/4K3 w - -", WHITE, 1000, 1000},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - -", WHITE, 2000, 2000},
    };
    for (const Case& c : cases) {
        setup(LOSERS, c.fen);
        computer_side = c.computer;
        material = 0;
        const int base = losers_score();
        material = c.m;
        EXPECT_EQ(losers_score() - base, c.term) << c.fen << " m=" << c.m;
    }
}

// Moving the white king from c4 (15) to b4 (0) changes the score by
// 2 x 15 only when more than ten pieces besides the kings remain.
TEST_F(LosersEval, KingSquareTermNeedsElevenPieces) {
    struct Case {
        const char* c4;
        const char* b4;
        int delta;
    } cases[] = {
        {"7k/ppppp3/8/8/2K5/8/PPPPPP2/8 w - -", "7k/ppppp3/8/8/1K6/8/PPPPPP2/8 w - -", 30},
        {"7k/pppp4/8/8/2K5/8/PPPPPP2/8 w - -", "7k/pppp4/8/8/1K6/8/PPPPPP2/8 w - -", 0},
    };
    for (const Case& c : cases) {
        setup(LOSERS, c.c4);
        const int at_c4 = losers_score();
        setup(LOSERS, c.b4);
        EXPECT_EQ(losers_score() - at_c4, c.delta) << c.c4;
    }
}

}  // namespace
