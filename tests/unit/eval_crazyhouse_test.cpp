#include "eval_fixture.h"

namespace {

using ZhEval = EvalTest;

TEST_F(ZhEval, TablesInBoardLayout) {
    EXPECT_EQ(ZH_WPAWN_PST[A7], 25);
    EXPECT_EQ(ZH_BPAWN_PST[A2], 30);  // not the mirror of a7
    EXPECT_EQ(ZH_BPAWN_PST[B2], 30);
    EXPECT_EQ(ZH_BPAWN_PST[F7], 50);
    EXPECT_EQ(ZH_BKNIGHT_PST[B8], -35);
    EXPECT_EQ(ZH_BROOK_PST[D7], 7);
    EXPECT_EQ(ZH_BQUEEN_PST[D8], 5);
    EXPECT_EQ(ZH_BKING_PST[E8], 10);
    EXPECT_EQ(ZH_WKING_PST[D4], -350);
    EXPECT_EQ(king_zone_penalty[14][8], 900);
    EXPECT_EQ(king_zone_penalty[3][8], 400);
    EXPECT_EQ(zh_tropism_map[ZH_KNIGHT][G1][E2], 70);   // distance 2
    EXPECT_EQ(zh_tropism_map[ZH_BISHOP][A1][H8], 2);    // distance 7
    EXPECT_EQ(zh_tropism_map[ZH_QUEEN][D4][E5], 100);   // distance 1
}

struct Worked {
    const char* name;
    const char* fen;
    int white_castled, black_castled;
    int computer;
    int white_hand;
    int expected;
};

const Worked WORKED[] = {
    // Engine black, white to move: white's tables >> 2, black's unshifted.
    {"initial, engine black", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, BLACK, 0, -102},
    {"initial, engine white", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, WHITE, 0, 102},
    // White holds 210 (shift 1). Pieces 596 - 953, kings 7 - 3; shelter -35
    // (g2) + 15 (g3); e3 attacked by the g2 knight +10; knight on g2 -20 - 40;
    // bishop h3 with the knight and the king on g1 -140; hand +210.
    {"black knight g2 and bishop h3", "6k1/5ppp/8/8/8/6Pb/5PnP/5RK1 w - -", 1, 3, BLACK, 210, -353},
    // Engine white: shifts 0 / 2. Both kings attacked: only the black king
    // counts, +50.
    {"both kings attacked", "4k3/8/8/8/Q7/8/8/r3K3 w - -", 0, 0, WHITE, 0, 200},
    // Only the white king attacked: -(50 >> 2).
    {"white king attacked", "4k3/8/8/8/8/Q7/8/r3K3 w - -", 0, 0, WHITE, 0, 160},
    // Pieces 733 - 388, kings 7 - 1; black shelter +35 (g7) - 15 (g6); white
    // pawn g7 before the king +35, attacked by the h6 bishop +(150 >> 2);
    // bishop h6 +20.
    {"blocker before the black king", "6k1/5pPp/6pB/8/8/8/5PPP/6K1 w - -", 1, 3, BLACK, 0, 463},
};

TEST_F(ZhEval, WorkedPositions) {
    for (const Worked& w : WORKED) {
        setup(CRAZYHOUSE, w.fen, w.white_castled, w.black_castled);
        computer_side = w.computer;
        white_hand_material = w.white_hand;
        EXPECT_EQ(zh_score(), w.expected) << w.name;
    }
}

TEST_F(ZhEval, DevelopmentAndShelterGap) {
    // Pawns 113 + 112, kings 7 - 2, black lost castling +30, no h2 pawn -24,
    // white developed e2, d2, g1, b1, c1 +100, black only e7 -30.
    setup(CRAZYHOUSE, "4k3/8/8/8/8/8/5PP1/6K1 w - -", 1, 0);
    for (int s : {E2, D2, G1, B1, C1, E7}) moved[s] = 1;
    EXPECT_EQ(zh_score(), 306);
    // Without the e2 move none of white's development counts.
    moved[E2] = 0;
    EXPECT_EQ(zh_score(), 306 - 100);
}

TEST_F(ZhEval, KingPatternsSwitch) {
    // The worked position with the knight on g2 and the bishop on h3 less its
    // pattern terms: shelter -20, e3 +10, knight -60, bishop -140.
    setup(CRAZYHOUSE, "6k1/5ppp/8/8/8/6Pb/5PnP/5RK1 w - -", 1, 3);
    white_hand_material = 210;
    zh_king_patterns = 0;
    EXPECT_EQ(zh_score(), -353 + 210);
    zh_king_patterns = 1;
}

TEST_F(ZhEval, KingZoneCountsAttackedNeighbours) {
    // f8, h8 (pawn g7) and g7 (bishop h6) around the black king: 15 - (-5).
    setup(CRAZYHOUSE, "6k1/5pPp/6pB/8/8/8/5PPP/6K1 w - -", 1, 3);
    zh_king_zone = 1;
    EXPECT_EQ(zh_score(), 463 + 20);
}

// A white knight added on b1 contributes 210 + (-35 >> shift); the shift
// follows white's hand when the engine does not move next.
TEST_F(ZhEval, HandScalingShifts) {
    struct Case {
        Variant v;
        int hand;
        int expected;
    } cases[] = {
        {CRAZYHOUSE, 0, 210 - 9},   {CRAZYHOUSE, 200, 210 - 9}, {CRAZYHOUSE, 201, 210 - 18},
        {CRAZYHOUSE, 699, 210 - 18}, {CRAZYHOUSE, 700, 210 - 35}, {BUGHOUSE, 0, 210 - 18},
        {BUGHOUSE, 200, 210 - 18},  {BUGHOUSE, 700, 210 - 35},
    };
    for (const Case& c : cases) {
        setup(c.v, "7k/8/8/8/8/8/8/4K3 w - -");
        white_hand_material = c.hand;
        const int without = zh_score();
        setup(c.v, "7k/8/8/8/8/8/8/1N2K3 w - -");
        white_hand_material = c.hand;
        EXPECT_EQ(zh_score() - without, c.expected) << c.v << " " << c.hand;
    }
    // Engine white and white to move: white's tables stay unshifted.
    computer_side = WHITE;
    setup(CRAZYHOUSE, "7k/8/8/8/8/8/8/4K3 w - -");
    const int without = zh_score();
    setup(CRAZYHOUSE, "7k/8/8/8/8/8/8/1N2K3 w - -");
    EXPECT_EQ(zh_score() - without, 210 - 35);
    // No scaling at all when switched off.
    computer_side = BLACK;
    zh_hand_scaling = 0;
    const int knight = zh_score();
    setup(CRAZYHOUSE, "7k/8/8/8/8/8/8/4K3 w - -");
    EXPECT_EQ(knight - zh_score(), 210 - 35);
}

// The king-zone row is the hand in pawns, truncated and clamped to 0..14.
TEST_F(ZhEval, KingZoneHandRowIsClamped) {
    struct Case {
        int white_hand, black_hand;
        int expected;  // king_zone_penalty[hw][0] - king_zone_penalty[hb][0]
    } cases[] = {
        {99, 0, 0},        {100, 0, 0},     {300, 0, -5},   {1399, 0, -15},
        {1450, 0, -15},    {1500, 0, -15},  {5000, 0, -15}, {0, -1450, 15},
        {0, -99, 0},       {1450, -1450, 0},
    };
    for (const Case& c : cases) {
        setup(CRAZYHOUSE, "7k/8/8/8/8/8/8/4K3 w - -");
        zh_hand_scaling = 0;
        white_hand_material = c.white_hand;
        black_hand_material = c.black_hand;
        zh_king_zone = 0;
        const int off = zh_score();
        zh_king_zone = 1;
        EXPECT_EQ(zh_score() - off, c.expected) << c.white_hand << " " << c.black_hand;
    }
}

TEST_F(ZhEval, ConfiguredTablesAreScaledAndTruncated) {
    const int saved_loaded = rc_loaded;
    const float saved_scale = zh_scale;
    for (auto& row : rc_zh_tropism)
        for (int& v : row) v = 25;
    rc_zh_tropism[1][0] = 301;  // bishop row, distance 1: 150 after scaling
    rc_zh_tropism[2][1] = -7;   // knight row, distance 2
    for (auto& row : rc_king_zone_penalty)
        for (int& v : row) v = -25;
    rc_loaded = 1;
    zh_scale = 0.5f;
    init_zh_tables();
    EXPECT_EQ(zh_tropism[ZH_PAWN][1], 12);
    EXPECT_EQ(zh_tropism[ZH_BISHOP][1], 150);
    EXPECT_EQ(zh_tropism[ZH_KNIGHT][2], -3);  // toward zero
    EXPECT_EQ(zh_tropism_map[ZH_KNIGHT][G1][E2], static_cast<uint8_t>(-3));
    EXPECT_EQ(king_zone_penalty[7][4], -12);
    // Back to the built-in tables.
    rc_loaded = saved_loaded;
    zh_scale = saved_scale;
    const int builtin[5][7] = {{40, 20, 10, 3, 1, 1, 0}, {50, 70, 35, 10, 2, 1, 0}, {50, 25, 15, 5, 2, 2, 2},
                               {50, 40, 15, 5, 1, 1, 0}, {100, 60, 20, 5, 2, 0, 0}};
    for (int k = 0; k < 5; k++)
        for (int d = 1; d <= 7; d++) zh_tropism[k][d] = builtin[k][d - 1];
    for (int h = 0; h < 15; h++)
        for (int a = 0; a < 9; a++) king_zone_penalty[h][a] = KING_ZONE_DEFAULT[h][a];
    init_zh_tables();
    EXPECT_EQ(zh_tropism_map[ZH_KNIGHT][G1][E2], 70);
}

}  // namespace
