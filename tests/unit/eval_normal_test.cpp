#include "eval/normal.h"

#include "eval_fixture.h"

namespace {

using NormalEval = EvalTest;

TEST_F(NormalEval, TablesInBoardLayout) {
    EXPECT_EQ(WPAWN_PST[D3], 10);
    EXPECT_EQ(BPAWN_PST[D6], 10);  // mirror of d3
    EXPECT_EQ(BPAWN_PST[A2], 5);   // mirror of a7
    EXPECT_EQ(WKING_PST[G1], 14);
    EXPECT_EQ(BKING_PST[G8], 14);
    EXPECT_EQ(BKING_PST[C7], -6);
    EXPECT_EQ(KNIGHT_PST[H1], -20);
    EXPECT_EQ(BISHOP_PST[G7], 8);
    EXPECT_EQ(KING_END_PST[E5], 30);
    EXPECT_EQ(WPAWN_PST[0], 0);
    EXPECT_EQ(KING_END_PST[A1 - 1], 0);
}

TEST_F(NormalEval, InitialPositionIsLevelInEveryPhase) {
    setup(NORMAL, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(opening_score(), 0);
    EXPECT_EQ(middlegame_score(), 0);
    EXPECT_EQ(endgame_score(), 0);
}

// Positions worked out term by term (white-relative scores).
struct Worked {
    const char* name;
    int phase;
    const char* fen;
    int white_castled, black_castled;
    int expected;
};

const Worked WORKED[] = {
    // Bishop f1-d3 gains PST 5 + mobility 6 (+13), the d-pawn is blocked (-7);
    // the black queen on h4 gains tropism 7 but leaves d8 undeveloped (+10 for white).
    {"opening bishop and queen", OPENING, "rnb1kbnr/pppppppp/8/8/7q/3B4/PPPPPPPP/RNBQK1NR w KQkq -", 0, 0, 9},
    // Castled long with shelter 0/-8/-4; backward pawns on rank 2 only pay the
    // open-file -3; passed pawns +5 + 2 PST + 10; rooks doubled on the open
    // d-file 508 + 518; h3 backward and isolated -5; storm (17 - 21) - 14 + 10.
    {"opening shelter, rooks, storm", OPENING, "6k1/5ppp/8/8/8/1P5P/P1PR4/2KR4 w - -", 2, 3, 1110},
    // White castled short with pawns in front (39), three connected passers
    // (139 + 158 + 144); black uncastled (+10), b6 in front of the king costs
    // 9 x RANK_FLIP[1] = 72 where white's mirror image would cost 9; black
    // pawns 130 + 178 + 135, rook on the open d-file 508; storm cancels.
    {"middlegame king shelter asymmetry", MIDDLEGAME, "1k1r4/p1p5/1p6/8/8/8/5PPP/5RK1 w - -", 1, 0, 97},
    // White 580 (b5 backward and isolated with tropism 7), black pawns 290,
    // black king castled long with no c-pawn +7; storm 3 x (19 - 21) - 20 + 14.
    // Rooks d1 508 and d2 520 (second rook on the first one's open file),
    // king e1 -20, isolated passed e2 95, knight e3 315, bare black king +35,
    // e-pawn blocked by the knight -5.
    {"middlegame doubled rooks", MIDDLEGAME, "4k3/8/8/8/8/4N3/3RP3/3RK3 w - -", 0, 0, 1448},
    {"middlegame pawn storm", MIDDLEGAME, "2k5/pp1p4/8/1P6/8/8/5PPP/6K1 w - -", 1, 4, 285},
    // Rooks a7 520 and b7 530 (pair bonus), d6 230 and e7 321 (connected on
    // the seventh +49 +50); bishop f5 310 + 5 + 2 x 11, knight h6 300; the
    // race sum is not added while black has pieces; kings +25 - (-5).
    {"endgame rooks on the seventh and connected passers", ENDGAME, "7k/RR2P3/3P3n/5b2/8/2K5/8/8 w - -", 0, 0, 994},
    // Two bishops 322 each, no draw rule, kings 0 - (-5).
    {"endgame two bishops against king", ENDGAME, "7k/8/8/8/8/8/8/2B1KB2 w - -", 0, 0, 649},
    // Isolated passed a-pawn 132 (+800 only with white to move: the black
    // king is 4 from a8, the pawn 3).
    {"endgame pawn race, white to move", ENDGAME, "4k3/8/8/P7/8/8/8/4K3 w - -", 0, 0, 932},
    {"endgame pawn race, black to move", ENDGAME, "4k3/8/8/P7/8/8/8/4K3 b - -", 0, 0, 132},
    // The black king is 7 - 1 = 6 from a8, the pawn 2: pawn 138, race 800, kings 1.
    {"endgame unstoppable pawn", ENDGAME, "8/8/P6k/8/8/8/8/4K3 b - -", 0, 0, 939},
};

int score_in(int ph) {
    switch (ph) {
        case OPENING: return opening_score();
        case MIDDLEGAME: return middlegame_score();
        default: return endgame_score();
    }
}

TEST_F(NormalEval, WorkedPositions) {
    for (const Worked& w : WORKED) {
        setup(NORMAL, w.fen, w.white_castled, w.black_castled);
        EXPECT_EQ(score_in(w.phase), w.expected) << w.name;
    }
}

// Colour-flipped positions score the negation. With a king off the d- and
// e-files the opening and middlegame shelter terms are deliberately not
// mirror images, so only the endgame is compared there.
TEST_F(NormalEval, MirroredPositionsNegateWhereSymmetric) {
    struct Pair {
        const char* fen;
        const char* mirrored;
        bool kings_central;
    } pairs[] = {
        {"4k3/8/8/P7/8/8/8/4K3 w - -", "4k3/8/8/8/p7/8/8/4K3 b - -", true},
        {"7k/RR2P3/3P3n/5b2/8/2K5/8/8 w - -", "8/8/2k5/8/5B2/3p3N/rr2p3/7K b - -", false},
        {"4k3/2p5/8/3n4/4B3/8/3P1P2/4K3 w - -", "4k3/3p1p2/8/4b3/3N4/8/2P5/4K3 b - -", true},
        {"r3k2r/pp3ppp/2n5/3q4/8/2NB1Q2/PPP2PPP/R3K2R w KQkq -",
         "r3k2r/ppp2ppp/2nb1q2/8/3Q4/2N5/PP3PPP/R3K2R b KQkq -", true},
        {"4k3/8/8/8/8/4N3/3RP3/3RK3 w - -", "3rk3/3rp3/4n3/8/8/8/8/4K3 b - -", true},
    };
    for (const Pair& p : pairs) {
        setup(NORMAL, p.fen);
        const int e = endgame_score(), m = middlegame_score(), o = opening_score();
        setup(NORMAL, p.mirrored);
        EXPECT_EQ(endgame_score(), -e) << p.fen;
        if (!p.kings_central) continue;
        EXPECT_EQ(middlegame_score(), -m) << p.fen;
        EXPECT_EQ(opening_score(), -o) << p.fen;
    }
}

TEST_F(NormalEval, EndgameDrawRulesLeaveOnlyTheKings) {
    const char* drawn[] = {
        "8/8/3k4/8/8/2r5/4K3/7R w - -",      // KRKR
        "8/8/3k4/8/8/2r5/4K3/5N1R w - -",    // KRNKR
        "8/8/3k4/8/8/2r5/4K3/5B1R b - -",    // KRBKR
        "8/8/3k4/8/8/1n6/4K3/7R w - -",      // KRKN
        "8/8/3k4/8/5b2/1n6/4K3/7R w - -",    // KRKBN
        "8/8/3k4/8/8/8/4K3/1N5r w - -",      // KNKR
        "8/2k5/8/8/8/8/4K3/1N4N1 w - -",     // KNNK
        "8/2k5/8/4n3/8/8/4K3/1N4N1 w - -",   // KNNKN
        "8/2k5/8/4n3/8/8/4K3/6B1 w - -",     // KBKN
        "8/2k5/8/4b3/8/8/4K3/2B2B2 w - -",   // KBBKB
        "8/2k5/8/8/8/8/4K3/8 w - -",         // KK
        "8/2k5/8/8/8/8/4K3/2B5 b - -",       // KBK
        "8/2k5/2nn4/8/8/8/4K3/2N5 w - -",    // KNKNN
    };
    for (const char* fen : drawn) {
        setup(NORMAL, fen);
        EXPECT_EQ(endgame_score(), KING_END_PST[wking_loc] - KING_END_PST[bking_loc]) << fen;
    }
    const char* not_drawn[] = {
        "7k/8/8/8/8/8/8/2B1KB2 w - -",       // KBBK
        "8/2k5/8/8/8/8/4K3/1NN3N1 w - -",    // KNNNK
        "8/2k5/8/8/8/8/4K3/1N3B2 w - -",     // KBNK
        "8/8/3k4/8/8/2r5/4K3/1NN4R w - -",   // KRNNKR
        "8/8/3k4/8/8/8/4K3/7R w - -",        // KRK
        "8/8/3k4/8/8/2r5/4K3/3Q4 w - -",     // KQKR
        "8/8/3k4/8/8/2r5/4K3/6RR w - -",     // KRRKR
    };
    for (const char* fen : not_drawn) {
        setup(NORMAL, fen);
        EXPECT_NE(endgame_score(), KING_END_PST[wking_loc] - KING_END_PST[bking_loc]) << fen;
    }
}

// White has a bishop more with equal heavy pieces: the imbalance bonus
// shows as the difference made by a symmetric pair of blocked h-pawns,
// which the endgame grants only while pawns remain.
TEST_F(NormalEval, ImbalanceBonusInEndgameOnlyWithPawns) {
    setup(NORMAL, "1n1rk3/8/8/8/8/8/8/1NBRK3 w - -");
    const int end_bare = endgame_score(), mid_bare = middlegame_score();
    setup(NORMAL, "1n1rk3/7p/8/8/8/8/7P/1NBRK3 w - -");
    EXPECT_EQ(endgame_score() - end_bare, IMBALANCE_BONUS);
    EXPECT_EQ(middlegame_score() - mid_bare, 0);
}

TEST_F(NormalEval, ThirdRookOnSeventhGetsNoPairBonus) {
    // Rooks on a7, b7, c7 (piece-list order): only b7 gets the +10 pair bonus.
    setup(NORMAL, "7k/RR6/8/8/8/8/8/K7 w - -");
    const int two = endgame_score();
    setup(NORMAL, "7k/RRR5/8/8/8/8/8/K7 w - -");
    // The third rook: 500 + 12 (seventh) + 5 + 3 (open file).
    EXPECT_EQ(endgame_score() - two, 520);
}

// The pawn terms are kept per pawn structure; what else a position holds
// (kings for tropism, shelter and the race, pieces on the pawn files, the
// side to move) must still count on a hit. Each group shares its pawns.
TEST_F(NormalEval, PawnStructureCacheHitsScoreAsAFreshComputation) {
    const char* groups[][3] = {
        {"4k3/8/8/P7/8/8/8/4K3 w - -", "4k3/8/8/P7/8/8/8/4K3 b - -", "8/k7/8/P7/8/8/8/7K w - -"},
        {"1k1r4/p1p5/1p6/8/8/8/5PPP/5RK1 w - -", "6k1/p1p5/1p6/8/8/8/5PPP/1K1R4 w - -",
         "r3k3/p1p5/1p6/8/8/8/5PPP/4K2R b - -"},
        {"r1bqkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
         "r2qkbnr/pp1ppppp/2n5/2p5/4P3/5N2/PPPP1PPP/R1BQKB1R b KQkq -",
         "4k3/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/3RK2R w - -"},
    };
    for (int ph : {OPENING, MIDDLEGAME, ENDGAME}) {
        for (const auto& group : groups) {
            int fresh[3];
            for (int i = 0; i < 3; i++) {
                setup(NORMAL, group[i]);
                reset_pawn_cache();
                fresh[i] = score_in(ph);
            }
            for (int i = 0; i < 3; i++) {
                setup(NORMAL, group[i]);
                EXPECT_EQ(score_in(ph), fresh[i]) << "phase " << ph << ": " << group[i];
            }
        }
    }
}

}  // namespace
