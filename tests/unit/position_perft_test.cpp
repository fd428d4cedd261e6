#include <gtest/gtest.h>

#include "position/board.h"
#include "position/perft.h"
#include "position_setup.h"
#include "snapshot.h"

namespace {

struct PerftCase {
    Variant v;
    int as_giveaway;
    const char* fen;    // null: the initial position
    const char* hands;  // holding text, or null
    int depth;
    int64_t nodes;
};

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";

const PerftCase CASES[] = {
    // Normal chess: the published counts of the standard perft positions
    // (initial position, "Kiwipete", positions 3 to 6 and the mirror of 4).
    {NORMAL, 0, nullptr, nullptr, 1, 20},
    {NORMAL, 0, nullptr, nullptr, 2, 400},
    {NORMAL, 0, nullptr, nullptr, 3, 8902},
    {NORMAL, 0, nullptr, nullptr, 4, 197281},
    {NORMAL, 0, KIWIPETE, nullptr, 1, 48},
    {NORMAL, 0, KIWIPETE, nullptr, 2, 2039},
    {NORMAL, 0, KIWIPETE, nullptr, 3, 97862},
    {NORMAL, 0, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", nullptr, 5, 674624},
    {NORMAL, 0, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", nullptr, 3, 9467},
    {NORMAL, 0, "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", nullptr, 3, 9467},
    {NORMAL, 0, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", nullptr, 3, 62379},
    {NORMAL, 0, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", nullptr, 3, 89890},
    // En passant that would uncover the mover's king (fairy-stockfish "chess").
    {NORMAL, 0, "8/5b2/8/3pP3/8/8/K7/7k w - d6 0 1", nullptr, 3, 330},
    {NORMAL, 0, "7K/8/6k1/8/3pP3/8/8/1B6 b - e3 0 1", nullptr, 3, 193},
    {NORMAL, 0, "8/8/8/KPp4r/8/8/8/7k w - c6 0 1", nullptr, 3, 259},
    // Losers: fairy-stockfish "losers". Captures are compulsory (en passant
    // included) and a side left with its bare king has won: no moves follow.
    {LOSERS, 0, nullptr, nullptr, 4, 152955},
    {LOSERS, 0, KIWIPETE, nullptr, 4, 3498},
    {LOSERS, 0, "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", nullptr, 4, 1409},
    {LOSERS, 0, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", nullptr, 4, 483},
    {LOSERS, 0, "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1", nullptr, 4, 9319},
    {LOSERS, 0, "8/8/3k4/8/3r4/8/3R4/3K4 w - - 0 1", nullptr, 5, 0},

    // Crazyhouse: fairy-stockfish "crazyhouse" (go perft). Hands given there
    // after the board, e.g. [N] or [Pr]; game positions from its self-play.
    {CRAZYHOUSE, 0, nullptr, nullptr, 4, 197281},
    {CRAZYHOUSE, 0, nullptr, "[QRBNP] [qrbnp]", 2, 31181},
    {CRAZYHOUSE, 0, KIWIPETE, nullptr, 2, 2039},
    {CRAZYHOUSE, 0, "rnb1kb1r/ppq2ppp/2pp4/4p3/1Q2n3/1P2P3/P1PPNPPP/R1B1KB1R w KQkq - 1 11", "[N] []", 3, 126864},
    {CRAZYHOUSE, 0, "rnb1k2r/1p2qppp/2pQ4/p1bP4/1NN1p3/1PP1P3/P1P1N1PP/2B1KB1R w Kkq - 4 21", "[P] [r]", 3, 256005},
    {CRAZYHOUSE, 0, "rnb1k2r/pp4pp/2p1pp2/q2np3/8/BP1P3N/P1PK1PPP/5B1R w kq - 1 21", "[QB] [rnp]", 3, 100557},
    {CRAZYHOUSE, 0, "3B1k1r/pq2nppp/3ppb2/8/3P3P/P2p1p2/1PPQ1P1R/R1BK4 w - - 0 31", "[RNPP] [bnn]", 2, 14576},
    // Hands in brackets in the FEN itself; "~" marks a promoted piece, which
    // goes to the captor's hand as a pawn.
    {CRAZYHOUSE, 0, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Qn] w KQkq - 0 1", nullptr, 3, 108207},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/1q6/Q~3K3[] b - - 0 1", nullptr, 3, 7981},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/1q6/Q3K3[] b - - 0 1", nullptr, 3, 8023},
    // A promotion whose piece is taken back goes to the hand as a pawn.
    {CRAZYHOUSE, 0, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, 4, 25759},

    // Suicide: fairy-stockfish "suicide"; giveaway (castling): "giveaway".
    {SUICIDE, 0, nullptr, nullptr, 4, 153299},
    {SUICIDE, 1, nullptr, nullptr, 4, 153299},
    {SUICIDE, 0, "1nb1kb1r/rp1pn2p/2p2p1p/4p3/2P5/1P1P4/4PPPP/1N2KBNR w - - 0 9", nullptr, 4, 70783},
    {SUICIDE, 0, "1nb1kb1r/3pn2p/5p2/1p5p/5p1P/3P1N2/3K2P1/5B1R w - - 0 16", nullptr, 4, 62018},
    {SUICIDE, 0, "2bq3r/prp1k2p/4p2p/8/6nP/2P5/P4P2/4KR2 w - - 0 16", nullptr, 5, 83153},
    {SUICIDE, 0, "4k2r/2pb3p/8/8/6p1/7P/3b4/5B2 w - - 0 23", nullptr, 4, 147},
    {SUICIDE, 0, "2b5/prp1k2p/q3p2p/8/8/8/8/8 w - - 0 23", nullptr, 4, 0},  // white has no move
    {SUICIDE, 0, "8/P7/8/8/8/8/7p/8 w - - 0 1", nullptr, 4, 801},          // king promotions
    {SUICIDE, 1, "1r6/P7/8/8/8/8/6p1/7R w - - 0 1", nullptr, 4, 1964},
    {SUICIDE, 1, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", nullptr, 3, 14860},
    {SUICIDE, 1, "1nbqkbnr/rpppp1p1/7p/5P1Q/p7/N6N/PPPP1PPP/R1B1KB1R w KQk - 0 6", nullptr, 4, 928},
    {SUICIDE, 1, "1n4n1/1p6/8/2p1k1B1/8/R7/2P1KPP1/7R w - - 1 21", nullptr, 4, 214747},
};

TEST(Perft, ReferenceCounts) {
    for (const auto& c : CASES) {
        setup(c.v, c.fen, c.hands, c.as_giveaway);
        const PositionSnapshot before = PositionSnapshot::take();
        perft_nodes = 0;
        ASSERT_EQ(perft(c.depth), 1);
        EXPECT_EQ(perft_nodes, c.nodes) << (c.fen ? c.fen : "initial position") << " variant " << c.v
                                        << " depth " << c.depth;
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "");
    }
}

TEST(Perft, DepthLimits) {
    setup(NORMAL, nullptr);
    perft_nodes = 0;
    EXPECT_EQ(perft(0), 1);
    EXPECT_EQ(perft_nodes, 1);
    perft_nodes = 0;
    EXPECT_EQ(perft(-1), 0);
    EXPECT_EQ(perft(-2000000000), 0);
    EXPECT_EQ(perft(MAX_PERFT_DEPTH + 1), 0);
    EXPECT_EQ(perft(2000000000), 0);
    EXPECT_EQ(perft_nodes, 0);
}

// Malformed set-ups: perft runs on whatever the reader produced and leaves it as found.
TEST(Perft, AbsurdPositionsDoNotBreak) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        int depth;
    } cases[] = {
        {NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKXNR w KQkq -", nullptr, 3},  // a hole on f1
        {NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPP/RNBQKBNR w KQkq -", nullptr, 3},      // half a rank missing
        {NORMAL, "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq -", nullptr, 3},  // no kings
        {NORMAL, "QQQQQQQQ/QQQQQQQQ/QQQQ4/8/8/8/8/k6K w - -", nullptr, 2},             // 20 queens
        {NORMAL, "PPPPPPPP/8/8/4k3/8/8/8/pppppKpp w - -", nullptr, 3},                 // pawns on the back ranks
        {NORMAL, "PPPPPPPP/8/8/4k3/8/8/8/pppppKpp b - -", nullptr, 3},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 w - e6", "[PPPPPPPPNNBBRRQQ] [pppppppp]", 2},  // 16 in hand, bogus e.p.
        {CRAZYHOUSE, "k7/8/8/8/8/8/8/7K w - -", "[QRBNPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP] [q]", 2},
        {CRAZYHOUSE, "qqqqqqqq/qqqqqqqq/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQ1KK w - -", "[QQ] []", 2},
        {SUICIDE, "KKKKKKKK/KKKKKKKK/8/8/8/8/kkkkkkkk/kkkkkkkk w - -", nullptr, 3},
        {LOSERS, "4k3/8/8/8/8/8/8/4K3 w KQkq a3", nullptr, 3},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        const PositionSnapshot before = PositionSnapshot::take();
        perft_nodes = 0;
        EXPECT_EQ(perft(c.depth), 1) << c.fen;
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "") << c.fen;
        EXPECT_EQ(check_board(0), 1) << c.fen;
    }
}

}  // namespace
