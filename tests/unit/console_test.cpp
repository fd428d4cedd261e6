/*
 * Checks what a person at the console, or the xboard protocol, gets back for a typed line: the
 * move it stands for, the reason it is refused, the state text under the diagram, the answer to a
 * command, or a hint. Most tests walk a table of cases, put the globals into a known state first,
 * and compare the answer as exact text. The engine keeps its position, settings, books and
 * principal variation in globals, so a case that skipped its reset would see what the case before
 * it left. The parser tests call the matching functions directly, the command tests send whole
 * lines through run_line, and the hint tests fake a finished search or write small books.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "book/binbook.h"
#include "book/textbook.h"
#include "interface/commands.h"
#include "interface/console.h"
#include "interface/game.h"
#include "interface/hint.h"
#include "interface/report.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "search/search.h"
#include "book_fixture.h"
#include "loop_fixture.h"
#include "position_setup.h"

namespace {

// A null FEN makes setup use the initial position; the matching test also checks for null to print
// a readable failure message.
constexpr const char* START = nullptr;
// The knight on e2 stands between its king on e1 and the rook on e7, so any knight move exposes
// the king.
constexpr const char* KNIGHT_PINNED = "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1";
// The same position without the knight: White is in check, e2 is still on the rook's file, and d1
// is a way out.
constexpr const char* KING_CHECKED = "4k3/4r3/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* PROMOTING = "8/4P3/8/8/8/8/k7/4K3 w - - 0 1";
// e4xd5 is White's only capture, so under the losers and suicide rules it is also the only legal
// move.
constexpr const char* PAWN_TAKES = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
// Both knights reach d2 and differ in file and in rank, so either one is enough to name the piece.
constexpr const char* TWO_KNIGHTS = "4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1";
constexpr const char* BARE_KINGS = "4k3/8/8/8/8/8/8/4K3 w - - 0 1";
// Both rooks stand on the a-file and reach a3, so only the rank can tell them apart.
constexpr const char* TWO_ROOKS = "4k3/8/8/R7/8/8/8/R3K3 w - - 0 1";
constexpr const char* AFTER_NC6 = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";

// Unlike BookDir::coord this has no "none" for an empty move, so it is called only after a match
// has filled the move in.
std::string coord_of(const Move& m) {
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, m);
    return text;
}

// Uses EXPECT because a gtest ASSERT returns without a value and cannot stand in a function that
// returns one. Starting from dummy_move keeps the result initialised when the text does not match.
Move legal_move(const char* text) {
    Move m = dummy_move;
    EXPECT_TRUE(match_move_text(text, &m)) << text;
    return m;
}

// Tests the form of the text alone, so no position is set up. "Nf3g" still counts as standard
// notation despite its tail, and words such as "bk" or "d" must not, or those commands would be
// taken for moves.
TEST(ConsoleInput, ShapeOfStandardNotation) {
    struct Case {
        const char* text;
        int san;
    };
    const Case cases[] = {
        {"Nf3", 1},   {"e4", 1},     {"exd5", 1},   {"e8=Q", 1},  {"e8q", 1},    {"O-O", 1},
        {"0-0-0", 1}, {"o-o", 1},    {"Qh5+", 1},   {"Nf3!?", 1}, {"Ng1f3", 1},  {"R1e2", 1},
        {"e2-e4", 1}, {"nf3", 1},    {"Pe4", 1},    {"bxc3", 1},  {"hint", 0},   {"bk", 0},
        {"d", 0},     {"help", 0},   {"st 10", 0},  {"quit", 0},  {"new", 0},    {"O-O-O-O", 0},
        {"Nf3g", 1},  {"a1b2c3", 0}, {"", 0},       {"+", 0},     {"Zf3", 0},    {"reset", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_san(c.text), c.san) << c.text;
}

TEST(ConsoleInput, StandardNotationMatching) {
    struct Case {
        Variant v;
        const char* fen;
        const char* text;
        const char* move;  // coordinates; "" no move fits, "?" several do
    };
    const Case cases[] = {
        {NORMAL, START, "Nf3", "g1f3"},
        {NORMAL, START, "nf3", "g1f3"},
        {NORMAL, START, "e4", "e2e4"},
        {NORMAL, START, "Pe4", "e2e4"},
        {NORMAL, START, "Ng1f3", "g1f3"},
        {NORMAL, START, "e2-e4", "e2e4"},
        {NORMAL, START, "Nc3!?", "b1c3"},
        {NORMAL, START, "Nf6", ""},
        {NORMAL, START, "O-O", ""},
        {NORMAL, "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", "exd5", "e4d5"},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0-0", "e1c1"},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "o-o", "e1g1"},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "e8c8"},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Rxa8+", "a1a8"},
        {NORMAL, PROMOTING, "e8=Q", "e7e8q"},
        {NORMAL, PROMOTING, "e8Q", "e7e8q"},
        {NORMAL, PROMOTING, "e8=q", "e7e8q"},
        {NORMAL, PROMOTING, "e8=N", "e7e8n"},
        {NORMAL, PROMOTING, "e8", ""},
        // b is a file, B a bishop: both captures are legal here.
        {NORMAL, "4k3/8/8/8/8/2p5/1P1B4/4K3 w - - 0 1", "bxc3", "b2c3"},
        {NORMAL, "4k3/8/8/8/8/2p5/1P1B4/4K3 w - - 0 1", "Bxc3", "d2c3"},
        {NORMAL, TWO_KNIGHTS, "Nd2", "?"},
        {NORMAL, TWO_KNIGHTS, "Nbd2", "b1d2"},
        {NORMAL, TWO_KNIGHTS, "Nfd2", "f3d2"},
        {NORMAL, TWO_KNIGHTS, "N3d2", "f3d2"},
        {NORMAL, TWO_KNIGHTS, "N1d2", "b1d2"},  // a rank tells them apart, though it looks like coordinates
        {NORMAL, TWO_KNIGHTS, "Nb1d2", "b1d2"},
        {NORMAL, TWO_ROOKS, "R1a3", "a1a3"},
        {NORMAL, TWO_ROOKS, "R5xa3", "a5a3"},
        {NORMAL, TWO_ROOKS, "Ra3", "?"},
        // Nothing may follow the move but check and annotation marks.
        {NORMAL, AFTER_NC6, "Bb5", "f1b5"},
        {NORMAL, AFTER_NC6, "Bb5+!", "f1b5"},
        {NORMAL, AFTER_NC6, "Bb5x", ""},
        {NORMAL, AFTER_NC6, "Bc44", ""},
        {NORMAL, AFTER_NC6, "Nf3g", ""},
        {NORMAL, AFTER_NC6, "Bb5=Q", ""},
        {NORMAL, AFTER_NC6, "Bxb5", "f1b5"},  // the capture mark alone is not checked
        {NORMAL, KNIGHT_PINNED, "Nc3", ""},
        {NORMAL, KING_CHECKED, "Kd1", "e1d1"},
        {NORMAL, KING_CHECKED, "Ke2", ""},
        {LOSERS, PAWN_TAKES, "e5", ""},
        {LOSERS, PAWN_TAKES, "exd5", "e4d5"},
        {SUICIDE, PAWN_TAKES, "Kd1", ""},
        {SUICIDE, PAWN_TAKES, "exd5", "e4d5"},
    };
    // Matching may try moves on the real board, so the hash taken after setup and a ply of zero
    // must both hold afterwards; a move left on the board would show up in one of them.
    for (const Case& c : cases) {
        setup(c.v, c.fen);
        Move m = dummy_move;
        const uint32_t before = hash;
        const int r = match_san_input(c.text, &m);
        // The result is 1 for a single fitting move, negative for several and 0 for none. With the
        // two knights "Nbd2" gives "b1d2" and "Nd2" gives "?", while "Nf6" for White at the start
        // gives an empty string. The move is converted only when the result is 1.
        const std::string got = r == 1 ? coord_of(m) : r < 0 ? "?" : "";
        EXPECT_EQ(got, c.move) << c.text << " in " << (c.fen ? c.fen : "the initial position");
        EXPECT_EQ(hash, before) << c.text;
        EXPECT_EQ(ply, 0) << c.text;
    }
}

// The explanation is worked out from the text and the current position alone. The wording depends
// on the notation: the pinned knight's e2c3 "leaves the king in check", while Nc3 is just "no
// legal knight move to c3".
TEST(ConsoleInput, WhyAMoveIsRefused) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        const char* text;
        const char* reason;
    };
    // Hands are written White's first, then Black's, so "[] [q]" gives the queen to Black and
    // White's Q@e4 finds none in hand. A king already in check "stays" in check: N@a3 does not
    // block the e-file. Nb1d2 fails after 2...Nc6 because White's own pawn is on d2.
    const Case cases[] = {
        {NORMAL, START, nullptr, "e3e4", "no piece on e3"},
        {NORMAL, START, nullptr, "e7e5", "not your piece on e7"},
        {NORMAL, START, nullptr, "e2e5", "the pawn on e2 cannot go to e5"},
        {NORMAL, START, nullptr, "e1g1", "the king on e1 cannot go to g1"},
        {NORMAL, START, nullptr, "z9a0", "no such square"},
        {NORMAL, START, nullptr, "e2e4 ", "unexpected text after the move"},
        {NORMAL, START, nullptr, "e2e4q", "only a pawn reaching the last rank is promoted"},
        {NORMAL, KNIGHT_PINNED, nullptr, "e2c3", "leaves the king in check"},
        {NORMAL, KING_CHECKED, nullptr, "e1e2", "the king stays in check"},
        {NORMAL, PROMOTING, nullptr, "e7e8", "a promotion names its piece, as in e7e8q"},
        {LOSERS, PAWN_TAKES, nullptr, "e4e5", "a capture is compulsory"},
        {SUICIDE, PAWN_TAKES, nullptr, "e4e5", "a capture is compulsory"},
        {NORMAL, START, nullptr, "N@f3", "pieces are dropped only in crazyhouse and bughouse"},
        {CRAZYHOUSE, START, nullptr, "N@f3", "no knight in hand"},
        {CRAZYHOUSE, START, "[N] []", "N@e2", "e2 is not empty"},
        {CRAZYHOUSE, START, "[N] []", "K@e4", "no such piece to drop: K"},
        {CRAZYHOUSE, BARE_KINGS, "[P] []", "P@a8", "pawns are not dropped on the first or last rank"},
        {CRAZYHOUSE, KING_CHECKED, "[N] []", "N@a3", "the king stays in check"},
        {CRAZYHOUSE, START, "[] [q]", "Q@e4", "no queen in hand"},
        // standard notation
        {NORMAL, START, nullptr, "Nf6", "no legal knight move to f6"},
        {NORMAL, START, nullptr, "Bb5", "no legal bishop move to b5"},
        {NORMAL, START, nullptr, "O-O", "castling is not possible now"},
        {NORMAL, KNIGHT_PINNED, nullptr, "Nc3", "no legal knight move to c3"},
        {NORMAL, BARE_KINGS, nullptr, "Qd1", "you have no queen"},
        {NORMAL, TWO_KNIGHTS, nullptr, "Nd2", "ambiguous: name the file or rank the piece comes from"},
        {LOSERS, PAWN_TAKES, nullptr, "e5", "a capture is compulsory"},
        {SUICIDE, PAWN_TAKES, nullptr, "Kd1", "a capture is compulsory"},
        {NORMAL, AFTER_NC6, nullptr, "Bc44", "unexpected text after the move"},
        {NORMAL, AFTER_NC6, nullptr, "Bb5x", "unexpected text after the move"},
        {NORMAL, AFTER_NC6, nullptr, "Nb1d2", "no legal knight move to d2"},
        {NORMAL, BARE_KINGS, nullptr, "N1d2", "you have no knight"},
        {NORMAL, TWO_ROOKS, nullptr, "R2a3", "no legal rook move to a3"},
    };
    for (const Case& c : cases) {
        setup(c.v, c.fen, c.hands);
        const uint32_t before = hash;
        char reason[REASON_SIZE];
        explain_illegal_move(c.text, reason, sizeof reason);
        EXPECT_STREQ(reason, c.reason) << c.text;
        // Explaining a refusal must leave the position as it was, since the person goes on playing
        // from it.
        EXPECT_EQ(hash, before) << c.text;
        EXPECT_EQ(ply, 0) << c.text;
    }
}

// gtest allows one stdout capture at a time, so this must not be called while another capture is
// open.
std::string game_state() {
    testing::internal::CaptureStdout();
    print_game_state(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(ConsoleDiagram, GameStateBelowTheBoard) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        const char* moves;
        const char* state;
    };
    // The move number rises after Black's move, also when Black moves first: e8d7 from a
    // Black-to-move FEN at move 1 leads to White's move 2. Hands are printed from the strongest
    // piece down whatever order they were given in, so "[PQPN]" reads Q N P P. In crazyhouse e4d5
    // captures a pawn, which then appears in White's hand.
    const Case cases[] = {
        {NORMAL, START, nullptr, "", "White to move, move 1.\n"},
        {NORMAL, START, nullptr, "e2e4", "Black to move, move 1.\n"},
        {NORMAL, START, nullptr, "e2e4 e7e5", "White to move, move 2.\n"},
        {NORMAL, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", nullptr, "", "Black to move, move 1.\n"},
        {NORMAL, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", nullptr, "e8d7", "White to move, move 2.\n"},
        {NORMAL, KING_CHECKED, nullptr, "", "White to move, move 1, in check.\n"},
        {CRAZYHOUSE, START, nullptr, "", "White to move, move 1.\nWhite in hand: -\nBlack in hand: -\n"},
        {CRAZYHOUSE, START, "[PQPN] [bn]", "",
         "White to move, move 1.\nWhite in hand: Q N P P\nBlack in hand: B N\n"},
        {CRAZYHOUSE, START, nullptr, "e2e4 d7d5 e4d5",
         "Black to move, move 2.\nWhite in hand: P\nBlack in hand: -\n"},
        // The hands the interface sent, not the pieces the search assumes.
        {BUGHOUSE, START, "[] [r]", "", "White to move, move 1.\nWhite in hand: -\nBlack in hand: R\n"},
        {BUGHOUSE, START, "[QN] [pp]", "", "White to move, move 1.\nWhite in hand: Q N\nBlack in hand: P P\n"},
    };
    for (const Case& c : cases) {
        setup(c.v, c.fen, c.hands);
        char moves[64];
        // strtok writes into its argument, so the constant text is copied first.
        std::snprintf(moves, sizeof moves, "%s", c.moves);
        for (char* t = std::strtok(moves, " "); t; t = std::strtok(nullptr, " ")) {
            // The text is matched against the current board before record_game_move changes it, so
            // the moves have to be taken one at a time.
            Move m = legal_move(t);
            record_game_move(m, t);
        }
        EXPECT_EQ(game_state(), c.state) << c.moves;
    }
}

class ConsoleCommands : public ::testing::Test {
protected:
    // With the diagram off, the captured output holds only the answers. In force mode Kolvo does
    // not reply, so a test can enter the moves of both sides.
    void SetUp() override {
        reset_loop_state();
        display_on = 0;
        force_mode = 1;
    }
    std::string run(const char* text) { return run_line(text); }

    // A snapshot of the globals that the number commands can change. The values in take are
    // assigned by position, so a new field must go into the same place in both lists. The leading
    // :: is needed because the members hide the globals of the same name.
    struct Settings {
        int fixed_move_time, max_depth, moves_per_tc, tc_minutes, tc_seconds, tc_increment, time_left,
            opp_time_left, own_rating, opp_rating, variant;
        static Settings take() {
            return Settings{::fixed_move_time, ::max_depth,    ::moves_per_tc,  ::tc_minutes,
                            ::tc_seconds,      ::tc_increment, ::time_left,     ::opp_time_left,
                            ::own_rating,      ::opp_rating,   static_cast<int>(::variant)};
        }
        // Comparing bytes works because all members are int, which leaves no padding between them;
        // this is also why variant is stored as an int. A member of another size could bring in
        // padding bytes with arbitrary values.
        bool operator==(const Settings& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    };
};

TEST_F(ConsoleCommands, NumberCommandsSayWhatTheyExpectedAndKeepTheValue) {
    struct Case {
        const char* line;
        // At the console a bad argument is answered with what was expected and then the value
        // still in force; a command without its argument may just show the value.
        const char* console;  // answer at the console; the settings stay unless changes
        // A null pointer means the line is not tried under xboard, while an empty string demands
        // that nothing is printed.
        const char* xboard;   // answer under xboard, as before
        bool changes;
    };
    // In "level" a move count of 0 means the whole game, and 2:30 is minutes and seconds. The
    // starting clock of 30000 centiseconds is 300 seconds, the same 5:00 that the time control
    // shows.
    const Case cases[] = {
        {"st abc", "st: expected a number of seconds, as in \"st 10\"\nTime per move: not set (the clock decides)\n", "",
         false},
        {"st", "Time per move: not set (the clock decides)\n", "", false},
        {"st 10", "Time per move: 10 s\n", "", true},
        {"sd deep", "sd: expected a depth in plies, as in \"sd 6\"\nMax depth: 40\n", "New max depth set to: 40\n",
         false},
        {"sd 6", "New max depth set to: 6\n", "New max depth set to: 6\n", true},
        {"level 40",
         "level: expected <moves> <minutes>[:<seconds>] <increment>, as in \"level 40 5 0\"\n"
         "Time control: 40 moves in 5:00, increment 0 s\n",
         "", false},
        {"level 0 2:", "level: expected <moves> <minutes>[:<seconds>] <increment>, as in \"level 40 5 0\"\n"
                       "Time control: 40 moves in 5:00, increment 0 s\n",
         "", false},
        {"level", "Time control: 40 moves in 5:00, increment 0 s\n", "", false},
        {"level 0 2:30 12", "Time control: the whole game in 2:30, increment 12 s\n", "", true},
        {"level 30 10 5", "Time control: 30 moves in 10:00, increment 5 s\n", "", true},
        {"time soon", "time: expected centiseconds, as in \"time 30000\"\nClocks (centiseconds): Kolvo 30000, opponent 0\n",
         "", false},
        {"otim", "otim: expected centiseconds, as in \"otim 30000\"\nClocks (centiseconds): Kolvo 30000, opponent 0\n",
         "", false},
        {"rating high",
         "rating: expected Kolvo's and the opponent's ratings, as in \"rating 2100 1900\"\n"
         "Ratings: Kolvo 2000, opponent 2000\n",
         "", false},
        {"ping x", "ping: expected a number, as in \"ping 1\"\n", nullptr, false},
        {"perft deep", "perft: expected a depth, as in \"perft 4\"\n", nullptr, false},
        {"variant chess960",
         "variant: expected normal, crazyhouse, bughouse, suicide, giveaway or losers, as in \"variant crazyhouse\"\n"
         "Variant: normal\n",
         "", false},
        {"variant crazyhouse", "Variant: crazyhouse\n", "", true},
        {"variant giveaway", "Variant: giveaway\n", "", true},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 2; mode++) {
            if (mode == 1 && !c.xboard) continue;
            // Both modes must start from the same settings; otherwise "st 10" run at the console
            // would still be in force for the xboard run.
            reset_loop_state();
            use_xboard_mode(mode);
            const Settings before = Settings::take();
            EXPECT_EQ(run(c.line), mode ? c.xboard : c.console) << c.line << (mode ? " (xboard)" : "");
            // The settings are compared only at the console and only for lines that must not
            // change them; for the others the printed answer is the check.
            if (mode == 0 && !c.changes) {
                EXPECT_TRUE(Settings::take() == before) << c.line;
            }
        }
    }
}

TEST_F(ConsoleCommands, WordsAndMovesAreToldApart) {
    struct Case {
        const char* line;
        const char* console;
        const char* xboard;
    };
    // Three kinds of line are kept apart. An unknown word is reported at the console and ignored
    // under xboard. A refused move in coordinates is reported in both modes, with the reason only
    // at the console. Standard notation counts as a move only at the console. The trailing blank
    // of "Nf3 " is echoed, hence the two blanks in its answer.
    const Case cases[] = {
        {"hlep", "Unknown command: hlep (type 'help')\n", ""},
        {"uci", "Unknown command: uci (type 'help')\n", ""},
        {"Clear", "Unknown command: Clear (type 'help')\n", ""},
        // At the console a command is a whole word (under xboard "st" takes it).
        {"stop", "Unknown command: stop (type 'help')\n", ""},
        {"newgame", "Unknown command: newgame (type 'help')\n", ""},
        {"", "", ""},
        {"   ", "", ""},
        {"e2e5", "Illegal move: e2e5 (the pawn on e2 cannot go to e5)\n", "Illegal move: e2e5\n"},
        {"Nf6", "Illegal move: Nf6 (no legal knight move to f6)\n", ""},
        {"Nf3 ", "Illegal move: Nf3  (unexpected text after the move)\n", ""},
    };
    for (const Case& c : cases) {
        for (int mode = 0; mode < 2; mode++) {
            reset_loop_state();
            force_mode = 1;
            use_xboard_mode(mode);
            EXPECT_EQ(run(c.line), mode ? c.xboard : c.console) << "'" << c.line << "'" << (mode ? " (xboard)" : "");
            EXPECT_EQ(game_ply, 0) << c.line;
        }
    }
}

TEST_F(ConsoleCommands, MovesInStandardNotationArePlayedAndRecorded) {
    for (const char* m : {"e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "O-O"}) EXPECT_EQ(run(m), "") << m;
    EXPECT_EQ(game_ply, 7);
    // square_of takes the file first and then the rank, both from 1, so this is g1, where castling
    // puts the king. The game text records castling as the king's own move, e1g1.
    EXPECT_EQ(board[square_of(7, 1)], WKING);
    // The text book matches coordinates, whatever was typed.
    EXPECT_STREQ(game_text, "e2e4e7e5g1f3b8c6f1b5a7a6e1g1");
    // It is Black's turn and the knight on g8 could go to f6, so the silence and the unchanged
    // game_ply come from the mode and not from the move being illegal.
    use_xboard_mode(1);
    EXPECT_EQ(run("Nf6"), "");
    EXPECT_EQ(game_ply, 7);
}

// The moves of a person at the console, as typed: a rank that tells two
// pieces apart is read although the text looks like coordinates, and text
// after a move refuses it with that reason.
TEST_F(ConsoleCommands, StandardNotationAsTyped) {
    run("setboard 4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1");
    EXPECT_EQ(run("N1d2"), "");
    EXPECT_EQ(board[square_of(4, 2)], WKNIGHT);
    EXPECT_EQ(game_ply, 1);
    // Checking a3 alone would not show which rook moved; the empty a1 below proves it was the one
    // named by its rank and not the rook on a5.
    run("setboard 4k3/8/8/R7/8/8/8/R3K3 w - - 0 1");
    EXPECT_EQ(run("R1a3"), "");
    EXPECT_EQ(board[square_of(1, 3)], WROOK);
    EXPECT_EQ(board[square_of(1, 1)], EMPTY);

    run("new");
    // Set again after "new" so that the lines below supply the moves of both sides.
    force_mode = 1;
    for (const char* m : {"e4", "e5", "Nf3", "Nc6"}) EXPECT_EQ(run(m), "") << m;
    EXPECT_EQ(run("Bc44"), "Illegal move: Bc44 (unexpected text after the move)\n");
    EXPECT_EQ(run("Bb5x"), "Illegal move: Bb5x (unexpected text after the move)\n");
    EXPECT_EQ(game_ply, 4);
    EXPECT_EQ(run("Bb5"), "");
    EXPECT_EQ(game_ply, 5);
    // Under xboard only coordinates are moves.
    use_xboard_mode(1);
    EXPECT_EQ(run("a6"), "");
    // Black's knights on c6 and g8 both reach e7, so the console could read this by its rank.
    // Under xboard it is taken for coordinates and refused, while "a6" does not have that form and
    // is passed over in silence.
    EXPECT_EQ(run("N8e7"), "Illegal move: N8e7\n");
    EXPECT_EQ(game_ply, 5);
}

// Both notations are refused while editing, and with the editing reason even for e2e4, which would
// otherwise be legal.
TEST_F(ConsoleCommands, EditModeTakesNoMoves) {
    run("edit");
    EXPECT_EQ(run("e2e4"), "Illegal move: e2e4 (the position is being edited: '.' ends editing)\n");
    EXPECT_EQ(run("exd5"), "Illegal move: exd5 (the position is being edited: '.' ends editing)\n");
    run(".");
    EXPECT_EQ(game_ply, 0);
}

TEST_F(ConsoleCommands, UndoAfterKolvosMoveWaitsForTheNextLine) {
    force_mode = 0;  // Kolvo plays black
    run("e2e4");
    // The reply is recorded directly, so the test needs no search and its result does not depend
    // on what Kolvo would choose.
    record_game_move(legal_move("e7e5"), "e7e5");  // Kolvo's answer
    // The number printed here counts single moves plus one, unlike the state line under the
    // diagram: with only e2e4 left it is 2, and with nothing left it is 1. Taking back Kolvo's
    // move leaves Kolvo to move, so without the wait it would answer again at once, before the
    // person could take back their own move.
    EXPECT_EQ(run("undo"),
              "Move number : 2\nKolvo waits for your next command ('undo' again takes back your move too).\n");
    EXPECT_EQ(undo_waits, 1);
    EXPECT_EQ(run("undo"), "Move number : 1\n");  // the person's move: nothing to wait for
    EXPECT_EQ(undo_waits, 0);
    EXPECT_EQ(game_ply, 0);

    run("e2e4");
    record_game_move(legal_move("e7e5"), "e7e5");
    run("undo");
    EXPECT_EQ(run("ping 1"), "pong 1\n");  // any next line ends the wait
    EXPECT_EQ(undo_waits, 0);

    // Under xboard "undo" stays as the protocol has it.
    reset_loop_state();
    use_xboard_mode(1);
    force_mode = 0;
    run("e2e4");
    record_game_move(legal_move("e7e5"), "e7e5");
    EXPECT_EQ(run("undo"), "Move number : 2\n");
    EXPECT_EQ(undo_waits, 0);
}

// Takes the words from the command table itself, so a command added there without a help text
// fails this test.
TEST_F(ConsoleCommands, HelpNamesEveryCommand) {
    const std::string help = run("help");
    const char* words[128];
    const int n = command_words(words, 128);
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; i++) {
        // A whole word of the text: blanks, '/', ',' or quotes around it.
        bool found = false;
        // Goes on past matches inside longer words until one stands alone, since a short command
        // name can also occur as part of another word.
        for (size_t at = help.find(words[i]); at != std::string::npos && !found;
             at = help.find(words[i], at + 1)) {
            const char before = at ? help[at - 1] : ' ';
            // At the end of the string this reads the terminating null, which strchr also finds,
            // so a word that ends the help text still counts.
            const char after = help[at + std::strlen(words[i])];
            found = std::strchr(" ('$", before) && std::strchr(" ,)'\n", after);
            // Commands that begin with a sign need only a blank before them; what follows is not
            // checked.
            if (words[i][0] == '$' || words[i][0] == '.' || words[i][0] == '?') found = found || before == ' ';
        }
        EXPECT_TRUE(found) << words[i];
    }
    EXPECT_EQ(display_on, 0);  // help also hides the diagram
}

class Hint : public BookDir {
protected:
    // Loading a file that does not exist leaves no text book in memory, and the fresh directory
    // holds no BinBook, so a hint can come only from what the test itself provides.
    void SetUp() override {
        BookDir::SetUp();
        load_text_book_file("/nonexistent/none.opn");
        use_xboard_mode(0);
        forget_hint();
    }
    // Clears the search results that fake_search wrote into globals, so that a later test does not
    // take them for a real search.
    void TearDown() override {
        completed_depth = 0;
        pv_len[1] = 0;
        BookDir::TearDown();
    }
    static std::string hint() {
        Move m;
        return find_hint(&m) ? coord(m) : "none";
    }
    static std::string printed(void (*f)()) {
        testing::internal::CaptureStdout();
        f();
        return testing::internal::GetCapturedStdout();
    }
    // A principal variation as think leaves it, completed to depth 1.
    static void fake_search(const char* moves) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s", moves);
        // Entries start at index 1, the ply of the line, and pv_len holds the index after the last
        // one: "e2e4 e7e5 g1f3" fills 1 to 3 and gives a length of 4.
        int n = 1;
        ply = 1;
        for (char* t = std::strtok(buf, " "); t; t = std::strtok(nullptr, " ")) {
            Move m = legal_move(t);
            pv_table[1][n++] = m;
            // Each move is made so that the next text is matched in the position it belongs to;
            // the same stored entry is later handed to unmake_move.
            make_move(&pv_table[1][n - 1], 0);
        }
        // Moves are taken back in reverse order, which restores the position the line started
        // from.
        for (int j = n - 1; j >= 1; j--) unmake_move(&pv_table[1][j], 0);
        ply = 0;
        pv_len[1] = n;
        completed_depth = 1;
    }
};

TEST_F(Hint, TheReplyOfTheLastSearchForItsPositionOnly) {
    EXPECT_EQ(hint(), "none");
    EXPECT_EQ(printed(print_hint), "No hint: no search or book move for this position yet.\n");
    use_xboard_mode(1);
    EXPECT_EQ(printed(print_hint), "");
    use_xboard_mode(0);

    // Kolvo searched the initial position and played e2e4: the reply is the hint.
    fake_search("e2e4 e7e5 g1f3");
    const Move played = pv_table[1][1];
    record_game_move(played, "e2e4");
    // Called after the move is recorded, because the hint belongs to the position in which the
    // opponent is to move.
    remember_hint(played);
    EXPECT_EQ(hint(), "e7e5");
    EXPECT_EQ(printed(print_hint), "Hint: e7e5\n");
    // Another move on the board: the hint no longer applies.
    play("d7d5");
    EXPECT_EQ(hint(), "none");
    // The hint is kept along with its position and not thrown away when another move is played, so
    // returning to the position after e2e4 brings it back.
    run_line("undo");
    EXPECT_EQ(hint(), "e7e5");

    // A search that completed no iteration, or whose line does not begin
    // with the move played, leaves the old hint.
    setup(NORMAL, nullptr);
    fake_search("d2d4 d7d5");
    // Overrides the depth of 1 that fake_search sets, as if the search had been stopped before its
    // first iteration ended.
    completed_depth = 0;
    record_game_move(pv_table[1][1], "d2d4");
    remember_hint(pv_table[1][1]);
    EXPECT_EQ(hint(), "none");
    setup(NORMAL, nullptr);
    fake_search("d2d4 d7d5");
    play("c2c4");
    // The game has c2c4 but the line starts with d2d4, so its reply d7d5 answers a different
    // position and must not be offered.
    remember_hint(game_moves[0]);
    EXPECT_EQ(hint(), "none");

    // Pondering or analysing searched the current position itself.
    setup(NORMAL, nullptr);
    play("e2e4");
    fake_search("c7c5 g1f3");
    // With dummy_move there is no move played to skip, so the first move of the line, c7c5, is the
    // hint and not the second.
    remember_hint(dummy_move);
    EXPECT_EQ(hint(), "c7c5");
}

TEST_F(Hint, BookMovesWithTheirWeights) {
    EXPECT_EQ(printed(print_book_moves), " No book moves for this position.\n\n");
    // A move's weight is the number of lines that continue with it from the current game text.
    // Three of the five lines begin with e2e4; after it, e7e5 follows in two and c7c5 in one.
    write_file("book.opn", "e2e4 e7e5\nd2d4 d7d5\ne2e4 c7c5\ne2e4 e7e5 g1f3\ng1f3\n");
    ASSERT_EQ(load_text_book_file("book.opn"), 1);
    EXPECT_EQ(printed(print_book_moves),
              " Text book normal.opn (weight: lines):\n"
              "  e2e4   e4       weight 3\n"
              "  d2d4   d4       weight 1\n"
              "  g1f3   Nf3      weight 1\n"
              "\n");
    EXPECT_EQ(hint(), "e2e4");
    play("e2e4");
    EXPECT_EQ(hint(), "e7e5");  // two lines against one

    // The BinBook: positions after each move, played + learned as weight.
    setup(NORMAL, nullptr);
    game_text[0] = '\0';
    // Drops the text book, so the moves and the hint below can come only from the BinBook.
    load_text_book_file("/nonexistent/none.opn");
    GDBM_FILE db = gdbm_open("nbook.bin", BINBOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
    ASSERT_NE(db, nullptr);
    struct Entry {
        const char* move;
        BookEntry e;
    };
    for (const Entry& k : {Entry{"d2d4", {40, 5}}, Entry{"e2e4", {30, -2}}, Entry{"b1c3", {50, 0}}}) {
        Move m = legal_move(k.move);
        make_move(&m, 0);
        // The key is taken from the position on the board, so the move has to be made before
        // storing and taken back before the next one is matched.
        store_book_entry(db, binbook_key(), k.e, GDBM_REPLACE);
        unmake_move(&m, 0);
    }
    // Closed before the book is read, because gdbm admits either one writer or several readers to
    // a database.
    gdbm_close(db);
    // Moves are listed by falling weight, the sum of both numbers: 40 and 5 give 45, 30 and -2
    // give 28. The entry with 50 comes first and is therefore also the hint.
    EXPECT_EQ(printed(print_book_moves),
              " BinBook nbook.bin (weight: played + learned):\n"
              "  b1c3   Nc3      weight 50 (played 50, learned 0)\n"
              "  d2d4   d4       weight 45 (played 40, learned 5)\n"
              "  e2e4   e4       weight 28 (played 30, learned -2)\n"
              "\n");
    EXPECT_EQ(hint(), "b1c3");
}

}  // namespace
