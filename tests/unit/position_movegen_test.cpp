#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position_setup.h"

namespace {

std::vector<std::string> generated(Move* list) {
    gen_moves(list);
    std::vector<std::string> out;
    for (int i = 0; i < num_moves; i++) out.push_back(move_name(list[i]));
    return out;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& m : v) s += (s.empty() ? "" : " ") + m;
    return s;
}

TEST(MoveGen, InitialPositionOrder) {
    setup(NORMAL, nullptr);
    Move list[MAX_MOVES];
    EXPECT_EQ(joined(generated(list)),
              "b1a3 b1c3 g1f3 g1h3 a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 "
              "g2g3 g2g4 h2h3 h2h4");
    for (int i = 0; i < num_moves; i++) {
        EXPECT_EQ(list[i].captured, EMPTY);
        EXPECT_EQ(list[i].promoted | list[i].castled | list[i].ep, 0);
    }
}

TEST(MoveGen, PieceDirectionOrderAndCastlingAfterKingSteps) {
    // Black to move: king steps then both castlings, rook slides by direction.
    setup(NORMAL, "r3k2r/8/8/8/8/8/8/4K3 b kq -");
    Move list[MAX_MOVES];
    EXPECT_EQ(joined(generated(list)),
              "a8a7 a8a6 a8a5 a8a4 a8a3 a8a2 a8a1 a8b8 a8c8 a8d8 "
              "e8d7 e8e7 e8f7 e8d8 e8f8 e8g8 e8c8 "
              "h8h7 h8h6 h8h5 h8h4 h8h3 h8h2 h8h1 h8g8 h8f8");
    EXPECT_EQ(list[15].castled, 3);
    EXPECT_EQ(list[16].castled, 4);
}

TEST(MoveGen, CastlingConditions) {
    struct Case {
        Variant v;
        int as_giveaway;
        const char* fen;
        int castlings;
    } cases[] = {
        {NORMAL, 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 2},
        {NORMAL, 0, "r3k2r/8/8/8/8/8/8/R3K2R w Kkq -", 1},
        {NORMAL, 0, "r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -", 0},
        {NORMAL, 0, "r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -", 2},  // in check: written anyway
        {NORMAL, 0, "r3k2r/8/8/8/8/8/8/1R2K1R1 w KQkq -", 0},  // rooks off their corners
        {LOSERS, 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 2},
        {CRAZYHOUSE, 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 2},
        {SUICIDE, 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0},
        {SUICIDE, 1, "r3k2r/p6p/8/8/8/8/P6P/R3K2R w KQkq -", 2},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, nullptr, c.as_giveaway);
        Move list[MAX_MOVES];
        gen_moves(list);
        int n = 0;
        for (int i = 0; i < num_moves; i++) n += list[i].castled != 0;
        EXPECT_EQ(n, c.castlings) << c.fen << " variant " << c.v;
    }
}

TEST(MoveGen, PromotionsInCapturesMode) {
    // A pawn on b7 with b8 empty: four promotions in normal chess even when
    // only captures are asked for; in losers nothing without a capture.
    setup(NORMAL, "7k/1P6/8/8/8/8/8/K7 w - -");
    Move list[MAX_MOVES];
    captures = 1;
    EXPECT_EQ(joined(generated(list)), "b7b8q b7b8r b7b8b b7b8n");
    setup(LOSERS, "7k/1P6/8/8/8/8/8/K7 w - -");
    captures = 1;
    EXPECT_EQ(joined(generated(list)), "");
    captures = 0;
    EXPECT_EQ(joined(generated(list)), "a1b1 a1a2 a1b2 b7b8q b7b8r b7b8b b7b8n");
    // Captures mode gives every capture, en passant included.
    setup(NORMAL, "4k3/8/8/3pP3/8/2r5/1P6/4K3 w - d6");
    captures = 1;
    EXPECT_EQ(joined(generated(list)), "b2c3 e5d6");
}

TEST(MoveGen, PawnMovesAndEnPassant) {
    // Push, double step, capture +13 then +11, then en passant.
    setup(NORMAL, "4k3/8/8/2pPp3/8/8/8/4K3 w - c6");
    Move list[MAX_MOVES];
    gen_moves(list);
    std::vector<std::string> pawn;
    for (int i = 0; i < num_moves; i++)
        if (list[i].from == D5) pawn.push_back(move_name(list[i]));
    EXPECT_EQ(joined(pawn), "d5d6 d5c6");
    for (int i = 0; i < num_moves; i++)
        if (list[i].ep) {
            EXPECT_EQ(list[i].captured, BPAWN);
            EXPECT_EQ(list[i].target, C6);
        }
    // Black: -12, -24, -13, -11, then en passant.
    setup(NORMAL, "4k3/4p3/3N1N2/8/5pP1/8/8/4K3 b - g3");
    gen_moves(list);
    pawn.clear();
    for (int i = 0; i < num_moves; i++)
        if (list[i].from == E7 || list[i].from == F4) pawn.push_back(move_name(list[i]));
    EXPECT_EQ(joined(pawn), "f4f3 f4g3 e7e6 e7e5 e7d6 e7f6");
    // An en-passant square with no pawn behind it (bad set-up) gives no capture.
    setup(NORMAL, "4k3/8/8/3P4/8/8/8/4K3 w - c6");
    gen_moves(list);
    for (int i = 0; i < num_moves; i++) EXPECT_EQ(list[i].ep, 0);
}

TEST(MoveGen, SuicideCapturesAreCompulsoryAndKingsPromote) {
    // Captures exist: only they are written, all of them over both passes.
    setup(SUICIDE, "8/8/8/3p4/4P3/8/1k6/R7 w - -");
    Move list[MAX_MOVES];
    EXPECT_EQ(joined(generated(list)), "e4d5");
    EXPECT_EQ(captures, 1);
    // The rook's quiet moves, written before the king finds its capture, are dropped.
    setup(SUICIDE, "8/8/8/8/8/8/6p1/R6K w - -");
    EXPECT_EQ(joined(generated(list)), "h1g2");
    // A capture among a piece's quiet moves keeps its place before the next
    // piece's captures.
    setup(SUICIDE, "8/8/8/8/p7/8/6p1/R6K w - -");
    EXPECT_EQ(joined(generated(list)), "a1a4 h1g2");
    setup(SUICIDE, "r7/1P6/8/8/8/8/8/7k w - -");
    EXPECT_EQ(joined(generated(list)), "b7a8q b7a8r b7a8b b7a8n b7a8k");
    setup(SUICIDE, "1r6/P7/8/8/8/8/8/7k w - -");
    EXPECT_EQ(joined(generated(list)), "a7b8q a7b8r a7b8b a7b8n a7b8k");
    setup(SUICIDE, "8/P7/8/8/8/8/8/7k w - -");
    EXPECT_EQ(joined(generated(list)), "a7a8q a7a8r a7a8b a7a8n a7a8k");
    EXPECT_EQ(captures, 0);
    // The king is an ordinary piece: capturing it is a capture like any other.
    setup(SUICIDE, "k7/8/8/8/8/8/8/R7 w - -");
    EXPECT_EQ(joined(generated(list)), "a1a8");
    setup(SUICIDE, "8/8/8/8/8/8/k7/R7 w - -");
    EXPECT_EQ(joined(generated(list)), "a1a2");
    EXPECT_EQ(kingcap, 0);
}

TEST(MoveGen, KingCaptureStopsGenerationAndDrops) {
    // White (to move) attacks the black king: kingcap, no drops, list cut short.
    Move list[MAX_MOVES];
    setup(CRAZYHOUSE, "8/8/8/k7/8/8/8/R3K2R w - -", "[N] []");
    gen_moves(list);
    EXPECT_EQ(kingcap, 1);
    for (int i = 0; i < num_moves; i++) {
        EXPECT_NE(list[i].from, 0);
        EXPECT_EQ(list[i].from, A1);  // pieces after the a1 rook are not expanded
        EXPECT_NE(list[i].captured, BKING);
    }
    setup(NORMAL, "4k3/3P4/8/8/8/8/8/4K3 w - -");
    gen_moves(list);
    EXPECT_EQ(kingcap, 1);
    setup(NORMAL, "4k3/8/8/8/8/8/8/4K3 w - -");
    gen_moves(list);
    EXPECT_EQ(kingcap, 0);
}

TEST(MoveGen, DropsAfterBoardMovesInSquareOrder) {
    setup(CRAZYHOUSE, "k7/8/8/8/8/8/8/K7 w - -", "[QRBNP] [p]");
    Move list[MAX_MOVES];
    gen_moves(list);
    // 3 king moves, then on each of the 62 empty squares P N B R Q (no pawn on
    // the 14 empty squares of ranks 1 and 8).
    ASSERT_EQ(num_moves, 3 + 62 * 4 + 48);
    EXPECT_EQ(move_name(list[3]), "N@b1");
    EXPECT_EQ(move_name(list[7]), "N@c1");
    int first_a2 = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].from == 0 && list[i].target == A2 && first_a2 < 0) first_a2 = i;
    ASSERT_GE(first_a2, 0);
    EXPECT_EQ(joined({move_name(list[first_a2]), move_name(list[first_a2 + 1]), move_name(list[first_a2 + 2]),
                      move_name(list[first_a2 + 3]), move_name(list[first_a2 + 4])}),
              "P@a2 N@a2 B@a2 R@a2 Q@a2");
    for (int i = 3; i < num_moves; i++) {
        EXPECT_EQ(list[i].from, 0);
        EXPECT_EQ(list[i].captured, EMPTY);
        if (list[i].promoted == WPAWN) {
            EXPECT_TRUE(rank_of[list[i].target] != 1 && rank_of[list[i].target] != 8);
        }
    }
    // No drops when only captures are asked for, nor in normal chess or bughouse without hands.
    captures = 1;
    gen_moves(list);
    EXPECT_EQ(num_moves, 0);
    setup(BUGHOUSE, "k7/8/8/8/8/8/8/K7 b - -", "[] [n]");
    gen_moves(list);
    EXPECT_EQ(num_moves, 3 + 62);
    EXPECT_EQ(list[3].promoted, BKNIGHT);
}

TEST(MoveGen, NoDropWithoutAFreePieceNumber) {
    // 61 pieces use every number: a drop onto the three empty squares would
    // need a 62nd.
    setup(CRAZYHOUSE, "kqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQ3K w - -", "[N] [n]");
    ASSERT_EQ(num_pieces, MAX_PIECES);
    Move list[MAX_MOVES];
    gen_moves(list);
    EXPECT_GT(num_moves, 0);
    for (int i = 0; i < num_moves; i++) EXPECT_NE(list[i].from, 0);
    // One capture frees a number, and the drop reuses it.
    int take = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].captured != EMPTY) take = i;
    ASSERT_GE(take, 0);
    const int freed = squares[list[take].target];
    make_move(list, take);
    Move reply[MAX_MOVES];
    gen_moves(reply);
    int drop = -1;
    for (int i = 0; i < num_moves; i++)
        if (reply[i].from == 0 && drop < 0) drop = i;
    ASSERT_GE(drop, 0);
    make_move(reply, drop);
    EXPECT_EQ(squares[reply[drop].target], freed);
    unmake_move(reply, drop);
    unmake_move(list, take);
}

TEST(MoveGen, WorstCaseFitsTheMoveList) {
    // The most moves a search over placements found: 13 queens and a full
    // hand give 483, below the list's 512.
    setup(CRAZYHOUSE, "Q4Q2/2Q4Q/4Q3/1Q4Q1/3Q4/5Q2/Q6Q/2Q1Q3 w - -", "[QRBNP] []");
    Move worst[MAX_MOVES];
    gen_moves(worst);
    EXPECT_EQ(num_moves, 483);
    // Other absurd set-ups: queens everywhere, promotions everywhere, a huge hand.
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {CRAZYHOUSE, "Q3Q2Q/2Q3Q1/Q2Q4/5Q1Q/1Q2Q3/3Q2Q1/Q5Q1/2Q1Q2K w - -", "[QRBNP] []"},
        {CRAZYHOUSE, "3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/3Q4/1Q3Q2/4Q2K w - -", "[QRBNP] []"},
        {NORMAL, "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQK2 w - -", nullptr},
        {SUICIDE, "rnbqkbnr/PPPPPPPP/8/8/8/8/pppppppp/RNBQKBNR w - -", nullptr},
        {CRAZYHOUSE, "8/8/8/8/8/8/8/8 w - -", "[QRBNPPPPPPPPPPPPPPPPPP] []"},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        Move list[MAX_MOVES + 1];
        list[MAX_MOVES].from = -7;
        gen_moves(list);
        EXPECT_LE(num_moves, MAX_MOVES) << c.fen;
        EXPECT_EQ(list[MAX_MOVES].from, -7) << c.fen;
    }
}

}  // namespace
