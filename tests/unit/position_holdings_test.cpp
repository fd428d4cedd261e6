/*
 * Checks how hand text is turned into the holding counters and hold_hash, and how the operations
 * that move pieces in and out of a hand keep the counters, the hash and the material sums in step.
 * Index 0 is White's hand and index 1 Black's. All of this is global state, so setup is called
 * first for the variant under test.
 */
#include <gtest/gtest.h>

#include "interface/game.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/zobrist.h"
#include "position_setup.h"

namespace {

int hand_total(int c) {
    int n = 0;
    for (int p = 0; p < 16; p++) n += holding[c][p];
    return n;
}

TEST(ParseHolding, BracketsDecideTheColour) {
    setup(CRAZYHOUSE, nullptr);
    // The bracket gives the colour and the letter's case is ignored: the lower-case q in the first
    // bracket becomes a white queen.
    parse_holding("[PNq] [bb]");
    EXPECT_EQ(holding[0][WPAWN], 1);
    EXPECT_EQ(holding[0][WKNIGHT], 1);
    EXPECT_EQ(holding[0][WQUEEN], 1);
    EXPECT_EQ(hand_total(0), 3);
    EXPECT_EQ(holding[1][BBISHOP], 2);
    EXPECT_EQ(hand_total(1), 2);
    // Each copy has its own key, numbered from 1, so two bishops add keys 1 and 2. Using one key
    // twice would cancel it in the XOR.
    EXPECT_EQ(hold_hash, HOLD_HASH_START ^ zobrist[WPAWN][1] ^ zobrist[WKNIGHT][1] ^ zobrist[WQUEEN][1] ^
                             zobrist[BBISHOP][1] ^ zobrist[BBISHOP][2]);
}

TEST(ParseHolding, BadText) {
    struct Case {
        const char* text;
        int white, black;
    } cases[] = {
        {"", 0, 0},
        {"PNBRQ pnbrq", 0, 0},          // no brackets
        {"[PN", 2, 0},                  // the text ends inside a bracket
        {"[PxN] [q]", 1, 0},            // a stray character ends the parse
        {"[P] [q", 1, 1},
        {"[P]", 1, 0},
        {"[]  []", 0, 0},
        {"[PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP] [p]", MAX_HELD, 0},  // capped
    };
    for (const auto& c : cases) {
        setup(CRAZYHOUSE, nullptr);
        // Both hands are filled first, so a row expecting 0 also shows that parse_holding clears
        // what was there before.
        parse_holding("[Q] [q]");
        parse_holding(c.text);
        EXPECT_EQ(hand_total(0), c.white) << c.text;
        EXPECT_EQ(hand_total(1), c.black) << c.text;
        uint32_t h = HOLD_HASH_START;
        for (int side = 0; side < 2; side++)
            for (int p = 1; p <= 12; p++)
                for (int k = 1; k <= holding[side][p]; k++) h ^= zobrist[p][k];
        EXPECT_EQ(hold_hash, h) << c.text;
    }
}

TEST(ParseHolding, BughouseAssumesThePartnersPieces) {
    setup(BUGHOUSE, nullptr);
    // The assumed pieces, one of each of five kinds, go to the side opposite computer_side, and
    // only while no_trade_retry is 0.
    computer_side = WHITE;
    no_trade_retry = 0;
    parse_holding("[P] []");
    EXPECT_EQ(holding[0][WPAWN], 1);
    for (int p : {BPAWN, BKNIGHT, BBISHOP, BROOK, BQUEEN}) EXPECT_EQ(holding[1][p], 1);
    EXPECT_EQ(hold_hash, HOLD_HASH_START ^ zobrist[WPAWN][1] ^ zobrist[BPAWN][1] ^ zobrist[BKNIGHT][1] ^
                             zobrist[BBISHOP][1] ^ zobrist[BROOK][1] ^ zobrist[BQUEEN][1]);
    EXPECT_STREQ(holding_text, "[P] []");
    no_trade_retry = 1;
    parse_holding("[P] []");
    EXPECT_EQ(hand_total(1), 0);
    no_trade_retry = 0;
    computer_side = BLACK;
    parse_holding("[] [qq]");
    EXPECT_EQ(holding[1][BQUEEN], 2);
    for (int p : {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN}) EXPECT_EQ(holding[0][p], 1);
    // Crazyhouse assumes nothing.
    setup(CRAZYHOUSE, nullptr);
    parse_holding("[P] []");
    EXPECT_EQ(hand_total(1), 0);
}

TEST(Holdings, OperationsAreExactReverses) {
    setup(CRAZYHOUSE, nullptr);
    parse_holding("[P] []");
    const uint32_t hh = hold_hash;
    const int mat = material;
    add_holding(WQUEEN, 0);
    EXPECT_EQ(holding[0][WQUEEN], 1);
    EXPECT_EQ(material, mat + 450);
    EXPECT_EQ(white_hand_material, 450);
    take_from_holding(WPAWN, 0);
    EXPECT_EQ(holding[0][WPAWN], 0);
    // The parsed pawn was not in this sum: adding the queen gave 450, and taking the pawn out
    // leaves 450 - 100 = 350.
    EXPECT_EQ(white_hand_material, 350);
    return_to_holding(WPAWN, 0);
    remove_holding(WQUEEN, 0);
    EXPECT_EQ(hold_hash, hh);
    EXPECT_EQ(material, mat);
    EXPECT_EQ(white_hand_material, 0);
    add_holding(BKNIGHT, 1);
    // Black's hand counts as negative, so a knight gained by Black lowers material by 210.
    EXPECT_EQ(black_hand_material, -210);
    EXPECT_EQ(material, mat - 210);
    remove_holding(BKNIGHT, 1);
    // Bughouse: hands are not touched by captures, the sums are.
    setup(BUGHOUSE, nullptr);
    add_holding(WROOK, 0);
    EXPECT_EQ(holding[0][WROOK], 0);
    EXPECT_EQ(hold_hash, HOLD_HASH_START);
    EXPECT_EQ(white_hand_material, 250);
    remove_holding(WROOK, 0);
}

}  // namespace
