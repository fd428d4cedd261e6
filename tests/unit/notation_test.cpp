/*
 * Checks move text in both directions: writing a move as coordinates or SAN, and finding the
 * generated move that a typed line or a SAN text names. Table rows give a rule set, a position and
 * the expected result; setup loads a row into the global position, the writer or matcher runs on
 * it, and the outcome is compared. Both tables also compare snapshots taken before and after,
 * because these functions work on global state and have to leave it as they found it. The final
 * round trip writes the legal moves of several positions and reads each one back to its own list
 * index.
 */
#include <gtest/gtest.h>

#include <string>

#include "position/notation.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position_setup.h"
#include "snapshot.h"

namespace {

// The generated move whose coordinate text is coord (dummy_move if none).
Move find_move(const char* coord) {
    // gen_moves fills the list and leaves its length in the global num_moves. The global captures
    // is cleared for the call and then put back, so a caller's setting neither affects this list
    // nor gets lost.
    Move list[MAX_MOVES];
    const int saved = captures;
    captures = 0;
    gen_moves(list);
    captures = saved;
    for (int i = 0; i < num_moves; i++) {
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, list[i]);
        // Making one side a std::string compares the characters; two plain char pointers would
        // compare addresses.
        if (text == std::string(coord)) return list[i];
    }
    return dummy_move;
}

// Depends on the global position set up beforehand, since check marks and disambiguation cannot be
// told from the move alone. The local buffer is copied into the returned string, so the result
// outlives it.
std::string san(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    move_to_san(text, m);
    return text;
}

// Works from the fields of the move, which is why the writer tests below can pass hand-made moves
// without setting up a position.
std::string coord(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, m);
    return text;
}

TEST(CoordWriter, WritesEveryKindOfMove) {
    // The initialisers run in the order from, target, captured, promoted, castled, ep. A drop has
    // from 0 and carries its piece in promoted, so {0, F7, EMPTY, WKNIGHT, 0, 0} gives N@f7. A
    // drop letter shows the colour by its case, but a promotion letter is small for both sides:
    // WQUEEN on e8 and BQUEEN on e1 both end in q. Castling is written as the two squares of the
    // king.
    struct Case {
        Move m;
        const char* text;
    } cases[] = {
        {{G1, F3, EMPTY, 0, 0, 0}, "g1f3"},
        {{E5, D6, BPAWN, 0, 0, 1}, "e5d6"},
        {{E7, D8, BKNIGHT, WKNIGHT, 0, 0}, "e7d8n"},
        {{E2, E1, EMPTY, BKNIGHT, 0, 0}, "e2e1n"},
        {{E7, E8, EMPTY, WQUEEN, 0, 0}, "e7e8q"},
        {{E2, E1, EMPTY, BQUEEN, 0, 0}, "e2e1q"},
        {{E7, E8, EMPTY, WROOK, 0, 0}, "e7e8r"},
        {{E7, E8, EMPTY, WBISHOP, 0, 0}, "e7e8b"},
        {{E2, E1, EMPTY, BBISHOP, 0, 0}, "e2e1b"},
        {{E7, E8, EMPTY, WKING, 0, 0}, "e7e8k"},
        {{E2, E1, EMPTY, BKING, 0, 0}, "e2e1k"},
        {{E1, G1, EMPTY, 0, 1, 0}, "e1g1"},
        {{E8, C8, EMPTY, 0, 4, 0}, "e8c8"},
        {{0, E4, EMPTY, WPAWN, 0, 0}, "P@e4"},
        {{0, E4, EMPTY, BPAWN, 0, 0}, "p@e4"},
        {{0, F7, EMPTY, WKNIGHT, 0, 0}, "N@f7"},
        {{0, A8, EMPTY, BQUEEN, 0, 0}, "q@a8"},
    };
    for (const Case& c : cases) EXPECT_EQ(coord(c.m), c.text);
}

TEST(CoordWriter, NonsenseMoveStaysBounded) {
    // Squares and codes far outside the normal ranges. No exact text is expected, just a length
    // below MOVE_TEXT_SIZE, which leaves room for the closing zero.
    const Move junk[] = {{-5, 999, 77, 123, 9, 9}, {0, -1, 0, 99, 0, 0}, dummy_move};
    for (const Move& m : junk) {
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, m);
        EXPECT_LT(std::string(text).size(), static_cast<size_t>(MOVE_TEXT_SIZE));
    }
}

// One row: a position, a move generated in it and the SAN expected for that move.
struct SanCase {
    Variant variant;
    int giveaway;
    const char* fen;  // null: initial position
    // White's hand is in the first bracket and black's in the second; null in the rows without
    // drops.
    const char* hands;
    const char* move;  // coordinate text of a generated move
    const char* san;
};

// Knights on b1 and f3 both reach d2 from different files, so the file letter is enough: Nbd2.
// Rooks on e1 and e5 share a file, so the rank is used: R1e3. With knights on c2, g2 and c4, the
// one on c4 is compared with c2 (same file, N4e3), while the one on c2 is compared with g2 (other
// file, Nce3). A row expecting illg holds a move that the generator lists although it breaks a
// king rule, such as moving a pinned knight.
const SanCase SAN_CASES[] = {
    {NORMAL, 0, nullptr, nullptr, "g1f3", "Nf3"},
    {NORMAL, 0, nullptr, nullptr, "e2e4", "e4"},
    // Disambiguation by file and by rank, with and without capture.
    {NORMAL, 0, "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", nullptr, "b1d2", "Nbd2"},
    {NORMAL, 0, "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", nullptr, "f3d2", "Nfd2"},
    {NORMAL, 0, "4k3/8/8/8/8/5N2/3p4/1N2K3 w - - 0 1", nullptr, "b1d2", "Nbxd2"},
    {NORMAL, 0, "k7/8/8/4R3/8/8/8/4R1K1 w - - 0 1", nullptr, "e1e3", "R1e3"},
    {NORMAL, 0, "k7/8/8/4R3/8/8/8/4R1K1 w - - 0 1", nullptr, "e5e3", "R5e3"},
    {NORMAL, 0, "k7/8/8/4R3/8/4p3/8/4R1K1 w - - 0 1", nullptr, "e1e3", "R1xe3"},
    // Three knights reach e3: only the first other legal one in generation
    // order (square order: c2, g2, c4) decides, never the full square.
    {NORMAL, 0, "4k3/8/8/8/2N5/8/2N3N1/4K3 w - - 0 1", nullptr, "c4e3", "N4e3"},
    {NORMAL, 0, "4k3/8/8/8/2N5/8/2N3N1/4K3 w - - 0 1", nullptr, "g2e3", "Nge3"},
    {NORMAL, 0, "4k3/8/8/8/2N5/8/2N3N1/4K3 w - - 0 1", nullptr, "c2e3", "Nce3"},
    // The other knight is pinned: no qualification.
    {NORMAL, 0, "4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", nullptr, "b1c3", "Nc3"},
    {NORMAL, 0, "4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", nullptr, "e2c3", "illg"},
    // Pawns: en passant, capturing promotion, promotion with check.
    {NORMAL, 0, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", nullptr, "e5d6", "exd6"},
    {NORMAL, 0, "3n1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", nullptr, "e7d8n", "exd8=N"},
    {NORMAL, 0, "3n1k2/4P3/8/8/8/8/8/4K3 w - - 0 1", nullptr, "e7d8q", "exd8=Q+"},
    {NORMAL, 0, "4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", nullptr, "b2b1q", "b1=Q+"},
    // Castling both ways.
    {NORMAL, 0, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", "O-O"},
    {NORMAL, 0, "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", nullptr, "e8c8", "O-O-O"},
    {NORMAL, 0, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "h1h8", "Rh8+"},
    {NORMAL, 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, "a1a8", "Ra8+"},
    {NORMAL, 0, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", nullptr, "a1a8", "Ra8#"},
    // Castling through an attacked square is illegal.
    {NORMAL, 0, "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", "illg"},
    // Drops in both drop variants, either colour, with check.
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[P] []", "P@e4", "P@e4"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "[] [p]", "p@e4", "P@e4"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[N] []", "N@f7", "N@f7"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[N] []", "N@d6", "N@d6+"},
    {BUGHOUSE, 0, "4k3/8/8/8/8/8/8/K7 b - - 0 1", "[] [q]", "q@e1", "Q@e1+"},
    {CRAZYHOUSE, 0, "6rk/6pp/8/8/8/8/8/K7 w - - 0 1", "[N] []", "N@f7", "N@f7#"},
    // Suicide: promotion to a king, no check suffix (nobody is ever in check).
    {SUICIDE, 0, "8/4P3/8/8/8/8/8/k7 w - - 0 1", nullptr, "e7e8k", "e8=K"},
    {SUICIDE, 0, "4k3/8/8/8/8/8/8/R7 w - - 0 1", nullptr, "a1a8", "Ra8"},
    {SUICIDE, 1, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", "O-O"},
    // Losers: the suffixes use the same legality test; a non-capture is
    // written normally even with a capture available.
    {LOSERS, 0, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", nullptr, "a1a8", "Ra8#"},
    {LOSERS, 0, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr, "a1a8", "Ra8+"},
    {LOSERS, 0, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", nullptr, "e4e5", "e5"},
    {LOSERS, 0, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", nullptr, "e4d5", "exd5"},
};

TEST(SanWriter, TableOfCasesInEveryRuleSet) {
    for (const SanCase& c : SAN_CASES) {
        // setup takes giveaway last, while the row stores it second, so the arguments are not in
        // field order.
        setup(c.variant, c.fen, c.hands, c.giveaway);
        const Move m = find_move(c.move);
        // find_move hands back dummy_move when nothing fits. A drop has from 0 as well, so target
        // has to be looked at too. The assertion ends the whole test, because the SAN of a missing
        // move would say nothing about the writer.
        ASSERT_TRUE(m.from || m.target) << c.move << " not generated in " << (c.fen ? c.fen : "start");
        // Taken after find_move, so that only the SAN writing lies between the two snapshots.
        const PositionSnapshot before = PositionSnapshot::take();
        EXPECT_EQ(san(m), c.san) << c.move << " in " << (c.fen ? c.fen : "start");
        // diff returns an empty string when the snapshots agree, and otherwise the text shown on
        // failure.
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "") << c.move;
    }
}

TEST(SanWriter, MoveThatIsNotGeneratedIsIllegalAndTouchesNothing) {
    setup(NORMAL, nullptr);
    const PositionSnapshot before = PositionSnapshot::take();
    // The writer must look the move up instead of trusting its fields: e2e5 joins two real
    // squares, but no pawn can move that way, and the last entry has squares that do not exist.
    const Move junk[] = {
        dummy_move,
        {E2, E5, EMPTY, 0, 0, 0},
        {0, E4, EMPTY, WPAWN, 0, 0},  // a drop outside the drop variants
        {-3, 500, 0, 99, 0, 0},
    };
    for (const Move& m : junk) EXPECT_EQ(san(m), "illg");
    EXPECT_EQ(before.diff(PositionSnapshot::take()), "");

    // Suicide with a capture on the board: a quiet move is not a move.
    setup(SUICIDE, "4k3/8/8/3p4/4P3/8/8/8 w - - 0 1");
    // The same pawn push is written as e5 in the Losers table row. Here the capture on d5 is
    // compulsory, and the push counts as no move at all.
    EXPECT_EQ(san({E4, E5, EMPTY, 0, 0, 0}), "illg");
}

TEST(MoveText, ShapeTest) {
    // Shape is judged without a board and without checking ranges: z9a0 passes since it is letter,
    // digit, letter, digit, while P@44 fails because a digit stands where the file letter belongs.
    // Text after the first four characters does not matter, so "e2e4 and more" passes here and is
    // left for the matcher to refuse.
    struct Case {
        const char* line;
        int shaped;
    } cases[] = {
        {"e2e4", 1}, {"e7e8q", 1}, {"P@e4", 1}, {"p@E4", 1}, {"z9a0", 1}, {"E2E4", 1},
        {"e2e4 and more", 1}, {"", 0}, {"e", 0}, {"e2", 0}, {"e2e", 0}, {"new", 0},
        {"e2-e4", 0}, {"1e2e", 0}, {"@e4", 0}, {"Pe@4", 0}, {"P@44", 0}, {"O-O", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(is_move_text(c.line), c.shaped) << '"' << c.line << '"';
}

TEST(MoveText, CompareNocase) {
    EXPECT_EQ(compare_nocase("E2E4", "e2e4"), 0);
    EXPECT_EQ(compare_nocase("p@E4", "P@e4"), 0);
    EXPECT_EQ(compare_nocase("", ""), 0);
    EXPECT_EQ(compare_nocase("a", "b"), -1);
    EXPECT_EQ(compare_nocase("Ab", "aC"), -1);
    // The result is the difference of the first unequal characters after folding. At the end of
    // the shorter string its closing zero takes part, so 'c' - 0 gives 'c', and with the arguments
    // swapped -'c'.
    EXPECT_EQ(compare_nocase("abc", "ab"), 'c');
    EXPECT_EQ(compare_nocase("ab", "abc"), -'c');
    // Only A..Z fold: '[' and '{' stay apart.
    EXPECT_EQ(compare_nocase("[", "{"), '[' - '{');
}

// One row for reading a typed line; a null expected means that the line must be refused and the
// caller's move left alone.
struct MatchCase {
    Variant variant;
    int giveaway;
    const char* fen;
    const char* hands;
    const char* line;
    const char* expected;  // coordinate text of the matched move, or null
};

// Has to be defined before MATCH_CASES, which stores its c_str pointer: within one source file
// such objects are initialised in the order of their definitions.
const std::string LONG_LINE(1000, 'e');

// The whole line has to agree with a move, so "e2e4 " with its trailing blank is refused although
// its shape is fine. A promotion needs its letter: e7e8 alone finds nothing, e7e8Q finds e7e8q.
// Unlike the SAN table, where the Losers push e4e5 is still written as e5, matching refuses it
// while e4d5 is a legal capture.
const MatchCase MATCH_CASES[] = {
    {NORMAL, 0, nullptr, nullptr, "e2e4", "e2e4"},
    {NORMAL, 0, nullptr, nullptr, "E2E4", "e2e4"},
    {NORMAL, 0, nullptr, nullptr, "e2e4 ", nullptr},
    {NORMAL, 0, nullptr, nullptr, "e2e5", nullptr},
    {NORMAL, 0, nullptr, nullptr, "z9a0", nullptr},
    {NORMAL, 0, nullptr, nullptr, "P@z9", nullptr},
    {NORMAL, 0, nullptr, nullptr, "P@e4", nullptr},
    {NORMAL, 0, nullptr, nullptr, LONG_LINE.c_str(), nullptr},
    {NORMAL, 0, "4k3/4P3/8/8/8/8/8/K7 w - - 0 1", nullptr, "d7d8q", nullptr},
    {NORMAL, 0, "8/4P3/8/8/8/8/8/K1k5 w - - 0 1", nullptr, "e7e8", nullptr},
    {NORMAL, 0, "8/4P3/8/8/8/8/8/K1k5 w - - 0 1", nullptr, "e7e8Q", "e7e8q"},
    {NORMAL, 0, "8/4P3/8/8/8/8/8/K1k5 w - - 0 1", nullptr, "e7e8n", "e7e8n"},
    {NORMAL, 0, "8/4P3/8/8/8/8/8/K1k5 w - - 0 1", nullptr, "e7e8k", nullptr},
    // Pinned piece and castling through check are not matched.
    {NORMAL, 0, "4r1k1/8/8/8/8/8/4N3/1N2K3 w - - 0 1", nullptr, "e2c3", nullptr},
    {NORMAL, 0, "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", nullptr},
    {NORMAL, 0, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "E1G1", "e1g1"},
    // Drops match in any case, for the side to move only.
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[P] []", "P@E4", "P@e4"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[P] []", "p@e4", "P@e4"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "[] [p]", "P@E4", "p@e4"},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[] [p]", "P@e4", nullptr},
    {CRAZYHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[P] []", "P@e8", nullptr},
    {BUGHOUSE, 0, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[Q] []", "q@d4", "Q@d4"},
    // Losers: a legal capture makes quiet moves unavailable...
    {LOSERS, 0, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", nullptr, "e4e5", nullptr},
    {LOSERS, 0, "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", nullptr, "e4d5", "e4d5"},
    // ...but an illegal one (pinned bishop) does not.
    {LOSERS, 0, "4r1k1/8/8/8/8/3p4/4B3/4K3 w - - 0 1", nullptr, "e1d1", "e1d1"},
    {LOSERS, 0, "4r1k1/8/8/8/8/3p4/4B3/4K3 w - - 0 1", nullptr, "e2d3", nullptr},
    // Suicide: captures are compulsory, king promotion exists, castling only
    // as giveaway.
    {SUICIDE, 0, "4k3/8/8/3p4/4P3/8/8/8 w - - 0 1", nullptr, "e4e5", nullptr},
    {SUICIDE, 0, "4k3/8/8/3p4/4P3/8/8/8 w - - 0 1", nullptr, "e4d5", "e4d5"},
    {SUICIDE, 0, "8/4P3/8/8/8/8/8/k7 w - - 0 1", nullptr, "e7e8K", "e7e8k"},
    {SUICIDE, 0, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", nullptr},
    {SUICIDE, 1, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", "e1g1"},
};

TEST(MoveMatching, TableOfCasesInEveryRuleSet) {
    for (const MatchCase& c : MATCH_CASES) {
        setup(c.variant, c.fen, c.hands, c.giveaway);
        const PositionSnapshot before = PositionSnapshot::take();
        // Filled with distinct values so that any write on a failed match shows up.
        Move m = {1, 2, 3, 4, 5, 6};
        const int found = match_move_text(c.line, &m);
        // Cut to 20 characters to keep the 1000-character line out of the failure message.
        const std::string what = std::string(c.line).substr(0, 20) + " in " + (c.fen ? c.fen : "start");
        EXPECT_EQ(found, c.expected ? 1 : 0) << what;
        if (c.expected) {
            EXPECT_EQ(coord(m), c.expected) << what;
        } else {
            const Move untouched = {1, 2, 3, 4, 5, 6};
            // captured, castled and ep are compared by name, so the check does not rest on which
            // fields same_move looks at.
            EXPECT_TRUE(same_move(m, untouched) && m.captured == 3 && m.castled == 5 && m.ep == 6)
                << what;
        }
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "") << what;
    }
}

// The typed text holds just two squares, so the extra fields must come from the generator: e5d6
// brings ep 1 and a captured BPAWN although d6 is empty, and e8c8 brings castled 4.
TEST(MoveMatching, MatchedMoveIsTheGeneratedRecord) {
    setup(NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    Move m;
    ASSERT_EQ(match_move_text("e5d6", &m), 1);
    EXPECT_EQ(m.ep, 1);
    EXPECT_EQ(m.captured, BPAWN);
    setup(NORMAL, "r3k3/8/8/8/8/8/8/4K3 b q - 0 1");
    ASSERT_EQ(match_move_text("e8c8", &m), 1);
    EXPECT_EQ(m.castled, 4);
}

}  // namespace

namespace {

// Every legal move is read back from its own SAN, and from the long form
// that names the origin square (Ng1f3, Ng1-f3, e7xd8=Q) that other writers use.
TEST(SanReading, EveryLegalMoveFromItsOwnTextAndTheLongForm) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
        {NORMAL, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", nullptr},
        {NORMAL, "4k3/8/8/R6R/8/8/8/R3K2R w K - 0 1", nullptr},
        {NORMAL, "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3", nullptr},
        {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[QNp] [bn]"},
        {SUICIDE, "8/1P6/8/8/8/8/6p1/8 w - - 0 1", nullptr},
    };
    for (const auto& c : cases) {
        for (int side = 0; side < 2; side++) {
            // The position is set up again for each side, because the lines below overwrite the
            // side to move.
            setup(c.v, c.fen, c.hands);
            white_to_move = side;
            // The hash has to follow the side to move that was just changed by hand.
            compute_hash();
            Move list[MAX_MOVES];
            captures = 0;
            gen_moves(list);
            // The length is copied out of the global num_moves once and passed on together with
            // the list, as is the check state, so each lookup sees the same values.
            const int count = num_moves;
            const int checked = in_check();
            for (int i = 0; i < count; i++) {
                const std::string text = san(list[i]);
                // The generator also lists moves that leave the king in check; they have no SAN to
                // read back.
                if (text == "illg") continue;
                EXPECT_EQ(find_san_move(text.c_str(), list, count, checked), i) << text << " in " << c.fen;
                // Drops and castling have no origin-square form, so just their own text is tried.
                if (list[i].from == 0 || list[i].castled) continue;
                std::string from = coord(list[i]).substr(0, 2);
                std::string to = coord(list[i]).substr(2, 2);
                // Piece letters are capitals between B and R, while a pawn move starts with a
                // small file letter, which sorts after them. The O of castling would fall in the
                // range too, but castling was skipped above.
                std::string letter = text[0] >= 'B' && text[0] <= 'R' ? text.substr(0, 1) : "";
                // Takes two characters from the equals sign, such as =Q, and so drops a check or
                // mate sign behind them.
                std::string promo = list[i].promoted ? text.substr(text.find('='), 2) : "";
                // En passant lands on an empty square, so it gets the dash, as in e5-d6, and has
                // to be read correctly in that form as well.
                const std::string sep = board[list[i].target] != EMPTY ? "x" : "-";
                for (const std::string& longer : {letter + from + to + promo, letter + from + sep + to + promo})
                    EXPECT_EQ(find_san_move(longer.c_str(), list, count, checked), i) << longer << " in " << c.fen;
            }
        }
    }
}

}  // namespace
