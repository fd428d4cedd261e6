/*
 * Checks the text diagram of the board and the edit mode that sets up positions by hand. The
 * diagram tests compare whole strings, while the edit tests feed lines to process_line and then
 * read the engine's globals: the board, piece count, king squares, hash keys and game record.
 * Because that state is shared by the whole process, the fixture resets what it relies on before
 * each test. A session opens with "edit", places or clears pieces line by line, and closes with
 * ".".
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interface/commands.h"
#include "interface/display.h"
#include "interface/edit.h"
#include "interface/game.h"
#include "interface/report.h"
#include "position/notation.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "position_setup.h"
#include "snapshot.h"

namespace {

// Lets display_board write to a temporary file and reads it back. The rewind is required between
// writing and reading on one stream, and c is an int so that EOF stays distinct from every
// character.
std::string diagram(int side) {
    FILE* f = std::tmpfile();
    display_board(f, side);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

const char* const SEP = "  +----+----+----+----+----+----+----+----+\n";

TEST(Diagram, InitialPositionWhiteAtTheBottom) {
    setup(NORMAL, nullptr);
    // One separator opens the board and each row adds another after itself, giving nine for eight
    // rows.
    std::string expected = SEP;
    const char* rows[] = {
        "8 | *R | *N | *B | *Q | *K | *B | *N | *R |\n",
        "7 | *P | *P | *P | *P | *P | *P | *P | *P |\n",
        "6 |    |    |    |    |    |    |    |    |\n",
        "5 |    |    |    |    |    |    |    |    |\n",
        "4 |    |    |    |    |    |    |    |    |\n",
        "3 |    |    |    |    |    |    |    |    |\n",
        "2 |  P |  P |  P |  P |  P |  P |  P |  P |\n",
        "1 |  R |  N |  B |  Q |  K |  B |  N |  R |\n",
    };
    for (const char* r : rows) expected += std::string(r) + SEP;
    expected += "\n     a    b    c    d    e    f    g    h\n\n";
    EXPECT_EQ(diagram(1), expected);
    // Sides 1 and 3 draw the same picture, as 0 and 2 do in the flipped test, so for these values
    // odd means white at the bottom.
    EXPECT_EQ(diagram(3), expected);
}

TEST(Diagram, FlippedWithH1Leftmost) {
    // White: Kg1, Ra1, Nc3; black: Kb8, Pe5.
    setup(NORMAL, "1k6/8/8/4p3/8/2N5/8/R5K1 w - - 0 1");
    std::string expected = SEP;
    // Files run from h to a here: the king on g1 stands in the second column and the rook on a1 in
    // the last.
    const char* rows[] = {
        "1 |    |  K |    |    |    |    |    |  R |\n",
        "2 |    |    |    |    |    |    |    |    |\n",
        "3 |    |    |    |    |    |  N |    |    |\n",
        "4 |    |    |    |    |    |    |    |    |\n",
        "5 |    |    |    | *P |    |    |    |    |\n",
        "6 |    |    |    |    |    |    |    |    |\n",
        "7 |    |    |    |    |    |    |    |    |\n",
        "8 |    |    |    |    |    |    | *K |    |\n",
    };
    for (const char* r : rows) expected += std::string(r) + SEP;
    expected += "\n     h    g    f    e    d    c    b    a\n\n";
    EXPECT_EQ(diagram(0), expected);
    EXPECT_EQ(diagram(2), expected);
}

class EditMode : public ::testing::Test {
protected:
    void SetUp() override {
        setup(NORMAL, nullptr);
        edit_mode = 0;
        edit_color = 0;
        use_xboard_mode(1);  // no "Illegal move" chatter for non-commands
        computer_side = BLACK;
        force_mode = 1;
    }
    void TearDown() override {
        edit_mode = 0;
        use_xboard_mode(0);
        force_mode = 0;
    }
    // Feeds one line through the command loop's line handler.
    static void line(const char* text) {
        // The handler gets a writable buffer of LINE_SIZE, not the literal. Longer text is cut to
        // fit, and the captured output is dropped to keep the test log readable.
        char buf[LINE_SIZE];
        std::snprintf(buf, sizeof buf, "%s", text);
        testing::internal::CaptureStdout();
        process_line(buf);
        testing::internal::GetCapturedStdout();
    }
    static int pieces_on_board() {
        int n = 0;
        // The range from A1 to H8 also crosses frame squares, which must not count. Scanning the
        // board gives a figure independent of num_pieces, so the two can be checked against each
        // other.
        for (int s = A1; s <= H8; s++) n += board[s] != FRAME && board[s] != EMPTY;
        return n;
    }
};

TEST_F(EditMode, KingsAndRookGiveLongCastling) {
    line("edit");
    line("#");
    line("Ke1");
    line("Ra1");
    // After "#" placement starts with white; "c" switches to black, so the next king is black's.
    line("c");
    line("Ke8");
    line(".");
    EXPECT_EQ(edit_mode, 0);
    EXPECT_EQ(board[E1], WKING);
    EXPECT_EQ(board[A1], WROOK);
    EXPECT_EQ(board[E8], BKING);
    EXPECT_EQ(pieces_on_board(), 3);
    EXPECT_EQ(num_pieces, 3);
    EXPECT_EQ(wking_loc, E1);
    EXPECT_EQ(bking_loc, E8);
    EXPECT_EQ(white_to_move, WHITE);
    Move m;
    // Castling is accepted although both pieces were set by hand. The value 2 in castled marks the
    // long side.
    EXPECT_EQ(match_move_text("e1c1", &m), 1);
    EXPECT_EQ(m.castled, 2);
    EXPECT_EQ(check_board(0), 1);
}

// Commands given while editing (eval, perft) see the keys of the board as it
// stands, also right after "#".
TEST_F(EditMode, KeysFollowTheBoardWhileEditing) {
    line("edit");
    line("#");
    // An empty board leaves both keys at their start values, and one placed king changes the main
    // key by exactly its own zobrist entry.
    EXPECT_EQ(hash, HASH_START);
    EXPECT_EQ(hold_hash, HOLD_HASH_START);
    line("Ke1");
    EXPECT_EQ(hash, HASH_START ^ zobrist[WKING][E1]);
    line(".");
}

TEST_F(EditMode, FinishResetsTheGameRecord) {
    line("e2e4");  // a game move first
    ASSERT_EQ(game_ply, 1);
    // The record, en passant square and castling flag are filled by hand so that finishing the
    // edit has something to clear.
    std::snprintf(game_text, GAME_TEXT_SIZE, "e2e4");
    ep_square = E3;
    white_castled = 1;
    line("edit");
    line("xd2");
    line(".");
    EXPECT_EQ(game_ply, 0);
    EXPECT_EQ(book_ply, 50);
    // Every byte must be zero; a terminator at the front alone would not pass.
    for (char c : game_text) ASSERT_EQ(c, 0);
    EXPECT_EQ(ep_square, 0);
    EXPECT_EQ(white_castled, 0);  // king still on e1
    EXPECT_EQ(white_to_move, BLACK);  // edit mode leaves the side to move
    // compute_hash overwrites the global, so the key kept up during editing is saved first and
    // then compared with one built from the board.
    const uint32_t h = hash;
    compute_hash();
    EXPECT_EQ(hash, h);
    EXPECT_EQ(num_pieces, 31);
    EXPECT_EQ(check_board(0), 1);
    // Nothing to take back.
    line("undo");
    EXPECT_EQ(num_pieces, 31);
    EXPECT_EQ(board[D2], EMPTY);
}

// Rows run in order on one board that starts from the initial position. Letter case does not
// choose the colour: "Nb5" and "bh8" both place white pieces. Several rows land on occupied
// squares, so "bh8" replaces black's rook, and text after the square is ignored.
TEST_F(EditMode, PlacementTable) {
    struct Case {
        const char* line;
        int sq;
        int piece;
    } cases[] = {
        {"pe4", E4, WPAWN}, {"Nb5", B5, WKNIGHT}, {"bh8", H8, WBISHOP}, {"ra8", A8, WROOK},
        {"qd1", D1, WQUEEN}, {"kg3", G3, WKING}, {"xe2", E2, EMPTY}, {"Pa1", A1, WPAWN},
        {"pe4 trailing", E4, WPAWN},
    };
    line("edit");
    for (const Case& c : cases) {
        line(c.line);
        EXPECT_EQ(board[c.sq], c.piece) << c.line;
    }
    EXPECT_EQ(wking_loc, G3);
    line("c");
    line("qe5");
    EXPECT_EQ(board[E5], BQUEEN);
    line("kh5");
    EXPECT_EQ(board[H5], BKING);
    EXPECT_EQ(bking_loc, H5);
    line("xe5");  // empties for either colour
    EXPECT_EQ(board[E5], EMPTY);
    // Back to white, so the next line clears a black king while white is the colour being placed.
    line("c");
    line("xh5");
    EXPECT_EQ(board[H5], EMPTY);
    // "edit" again: colour back to white, pieces kept.
    line("c");
    line("edit");
    // The "c" before "edit" had selected black; a white knight here shows that "edit" reset the
    // colour.
    line("ne6");
    EXPECT_EQ(board[E6], WKNIGHT);
    EXPECT_EQ(board[E4], WPAWN);
    EXPECT_EQ(check_board(0), 1);
}

TEST_F(EditMode, BadLinesChangeNothing) {
    line("edit");
    const std::string long_line(400, 'k');
    // These cover unknown piece letters, files and ranks off the board, moves, and lines that are
    // too short or too long. The control character literal is split in two because the hex escape
    // would otherwise take the 4 as another digit.
    const char* bad[] = {
        "zz9", "Zz9", "ke9", "ke0", "ki4", "k@4", "z9a0", "p@z9", "e2e4", "e7e8q",
        "k", "kk", "", "9e4", "@@@", "pp", "?", "p\x01" "4", long_line.c_str(),
    };
    // Each line is compared with this one snapshot, so even a small change would also show up for
    // the lines after it.
    const PositionSnapshot before = PositionSnapshot::take();
    for (const char* b : bad) {
        line(b);
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "") << b;
        EXPECT_EQ(edit_mode, 1) << b;
    }
    EXPECT_EQ(edit_color, 0);
}

// Calls the edit functions directly without "edit" first. They return 0 and leave the board alone,
// so a caller can tell that the line was not consumed.
TEST_F(EditMode, PlacementOutsideEditModeIsNotHandled) {
    EXPECT_EQ(edit_line("ke4"), 0);
    EXPECT_EQ(edit_line("c"), 0);
    EXPECT_EQ(edit_finish(), 0);
    EXPECT_EQ(board[E4], EMPTY);
}

TEST_F(EditMode, BoardFullRefusesFurtherPieces) {
    line("edit");
    // Room for a piece letter, a file, a rank and the terminator; the loops rewrite only the
    // middle two.
    char text[4] = "qa1";
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) {
            text[1] = static_cast<char>('a' + f - 1);
            text[2] = static_cast<char>('0' + r);
            line(text);
        }
    // The loops try all 64 squares, but the count must stop at MAX_PIECES, both on the board and
    // in the counter.
    EXPECT_EQ(pieces_on_board(), MAX_PIECES);
    EXPECT_EQ(num_pieces, MAX_PIECES);
    // Clearing a1 frees one place below the limit, which the rook then takes.
    line("xa1");
    line("ra1");  // replacing still works
    EXPECT_EQ(board[A1], WROOK);
    line(".");
    EXPECT_EQ(check_board(0), 1);
}

TEST_F(EditMode, ConsoleDiagramFromTheHumansSide) {
    use_xboard_mode(0);
    computer_side = WHITE;
    char buf[LINE_SIZE] = "edit";
    testing::internal::CaptureStdout();
    process_line(buf);
    // The same buffer is filled again for the second command.
    std::snprintf(buf, sizeof buf, ".");
    process_line(buf);
    display_on = 1;
    testing::internal::GetCapturedStdout();
    const std::string d = diagram(1 - computer_side);
    // The offset skips the opening separator, so the first row drawn must be rank 1.
    EXPECT_EQ(d.substr(std::string(SEP).size(), 4), "1 | ");
    // With h on the left, the king on e1 comes before the queen on d1.
    EXPECT_NE(d.find("1 |  R |  N |  B |  K |  Q |"), std::string::npos);
}

}  // namespace
