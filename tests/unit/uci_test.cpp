#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book/textbook.h"
#include "eval/eval.h"
#include "interface/config.h"
#include "interface/options.h"
#include "interface/report.h"
#include "interface/uci.h"
#include "interface/uci_input.h"
#include "loop_fixture.h"
#include "stdin_pipe.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

// A UCI session driven line by line: standard input is an empty pipe (what
// a search polls), the session's lines are collected apart from the
// engine's other output.
class Uci : public ::testing::Test {
protected:
    StdinPipe input;
    int write_fd = -1;
    char* text = nullptr;
    size_t text_size = 0;
    // The engine's other output of the last command (its "Time for move").
    std::string log;

    void SetUp() override {
        reset_loop_state();
        ASSERT_TRUE(input.open());
        write_fd = input.write_fd;
        uci_begin();
    }
    void TearDown() override {
        input.close();
        use_xboard_mode(0);
        uci_out = stdout;
        reset_loop_state();
        books_enabled = 1;
        learning_enabled = 0;
    }

    // The UCI lines answering one command.
    std::string uci(const char* line) {
        uci_out = open_memstream(&text, &text_size);
        testing::internal::CaptureStdout();
        uci_command(line);
        log = testing::internal::GetCapturedStdout();
        std::fclose(uci_out);
        uci_out = stdout;
        std::string s(text, text_size);
        std::free(text);
        text = nullptr;
        return s;
    }
};

// The part of a position the tests compare: squares, hands and side to move. Castling rights, en
// passant square and move counters are left out, so a mistake in those does not show here.
struct Placement {
    int board[BOARD_SIZE];
    int holding[2][16];
    int white_to_move;
};

Placement placement() {
    Placement p;
    // The byte counts come from the copies, so the array sizes and element type in Placement must
    // match the engine's globals.
    std::memcpy(p.board, board, sizeof p.board);
    std::memcpy(p.holding, holding, sizeof p.holding);
    p.white_to_move = white_to_move;
    return p;
}

bool same_placement(const Placement& a, const Placement& b) {
    return std::memcmp(a.board, b.board, sizeof a.board) == 0 &&
           std::memcmp(a.holding, b.holding, sizeof a.holding) == 0 && a.white_to_move == b.white_to_move;
}

// The placement of a FEN read directly (hands cleared first).
Placement placement_of(const char* fen) {
    // This replaces the engine's current position, so a caller must copy out the one it wants to
    // compare before calling.
    init_game();
    EXPECT_TRUE(read_fen(fen)) << fen;
    return placement();
}

TEST_F(Uci, PositionCommands) {
    struct Case {
        const char* variant;
        const char* line;
        const char* expected_fen;  // null: the position before the line stays
        const char* message;       // expected in the answer; "" for none
    };
    const Case cases[] = {
        {"chess", "position startpos moves e2e4 e7e5 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", ""},
        // Drops, hands in brackets, a capture going into the hand.
        {"crazyhouse", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Qn] w KQkq - 0 1 moves Q@e6 d7e6",
         "rnbqkbnr/ppp1pppp/4p3/8/8/8/PPPPPPPP/RNBQKBNR[nq] w KQkq - 0 2", ""},
        // A promoted piece goes back to the hand as a pawn.
        {"crazyhouse", "position fen 4k2r/8/8/8/8/8/8/4K2Q~[] b - - 0 1 moves h8h1",
         "4k3/8/8/8/8/8/8/4K2r[p] w - - 0 2", ""},
        // Without brackets the hands are empty.
        {"crazyhouse", "position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/8/8/8/4K3[] w - - 0 1", ""},
        {"suicide", "position fen 8/8/8/8/8/8/1p6/8 b - - 0 1 moves b2b1k", "8/8/8/8/8/8/8/1k6[] w - - 0 2", ""},
        // An illegal move ends the moves: the position before it stays.
        {"chess", "position startpos moves e2e4 e7e5 e1e3 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "illegal move e1e3"},
        {"chess", "position startpos moves P@e4", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "illegal move P@e4"},
        {"losers", "position startpos moves e2e4 d7d5 g1f3",
         "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", "illegal move g1f3"},
        {"suicide", "position fen r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1 moves e1g1",
         "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "illegal move e1g1"},
        // Hands after a slash, as a ninth field: the moves play on with them.
        {"crazyhouse", "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/Qn w KQkq - 0 1 moves Q@e6 d7e6",
         "rnbqkbnr/ppp1pppp/4p3/8/8/8/PPPPPPPP/RNBQKBNR[nq] w KQkq - 0 2", ""},
        {"crazyhouse", "position fen 4k2r/8/8/8/8/8/8/4K2Q~/ b - - 0 1 moves h8h1", "4k3/8/8/8/8/8/8/4K2r[p] w - - 0 2",
         ""},
        {"bughouse", "position fen 4k3/8/8/8/8/8/8/4K3/- w - - 0 1", "4k3/8/8/8/8/8/8/4K3[] w - - 0 1", ""},
        // Unreadable positions leave the last one in place.
        {"chess", "position fen hello world", nullptr, "bad FEN 'hello world': the board field names no square"},
        {"crazyhouse", "position fen 4k3/8/8/8/8/8/8/4K3[Kx] w - - 0 1", nullptr, "no piece 'K' can be held"},
        {"crazyhouse", "position fen 4k3/8/8/8/8/8/8/4K3/P8 w - - 0 1", nullptr, "no piece '8' can be held"},
        {"crazyhouse", "position fen 4k3/8/8/8/8/8/8/4K3/P[p] w - - 0 1", nullptr, "the hands are given twice"},
        {"chess", "position fen", nullptr, "bad FEN"},
        {"chess", "position sideways", nullptr, "startpos or fen"},
        {"chess", "position", nullptr, "startpos or fen"},
    };
    for (const Case& c : cases) {
        char option[64];
        std::snprintf(option, sizeof option, "setoption name UCI_Variant value %s", c.variant);
        EXPECT_EQ(uci(option), "");
        uci("position startpos moves d2d4");
        const Placement before = placement();
        const std::string answer = uci(c.line);
        const Placement after = placement();
        if (c.message[0]) {
            EXPECT_NE(answer.find(c.message), std::string::npos) << c.line << "\n" << answer;
        } else {
            EXPECT_EQ(answer, "") << c.line;
        }
        if (c.expected_fen) {
            EXPECT_TRUE(same_placement(after, placement_of(c.expected_fen))) << c.line;
        } else {
            EXPECT_TRUE(same_placement(after, before)) << c.line;
        }
    }
}

// UCI "position fen" and "setboard" read a FEN alike: the same texts are
// refused, and the others give the same position.
TEST_F(Uci, PositionFenAndSetboardAgree) {
    const char* fens[] = {
        "P6k/8/8/8/8/8/8/K7 w - - 0 1",              // a pawn on the last rank
        "4k3/8/8/8/8/8/8/R3K2R w Qx - 0 1",          // a stray castling letter
        "4k3/8/8/3pP3/8/8/8/4K3 w - e4 0 1",         // an en-passant square on rank 4
        "8/8/8/8/8/8/8/4K3 w - - 0 1",               // no black king
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/PPnq~ w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Pp] w KQkq - 0 1",
        "hello world",
        "4k3/8/8/8/8/8/8/4K3/x w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3[Q w - - 0 1",
    };
    for (const char* fen : fens) {
        for (const char* v : {"chess", "crazyhouse"}) {
            char line[256];
            std::snprintf(line, sizeof line, "setoption name UCI_Variant value %s", v);
            uci(line);
            uci("position startpos moves e2e4");
            std::snprintf(line, sizeof line, "position fen %s", fen);
            const bool uci_refused = uci(line).find("bad FEN") != std::string::npos;
            const Placement by_uci = placement();

            uci("position startpos moves e2e4");
            const Placement before = placement();
            std::snprintf(line, sizeof line, "setboard %s", fen);
            const bool setboard_refused = run_line(line).find("Illegal position") != std::string::npos;
            EXPECT_EQ(uci_refused, setboard_refused) << v << ": " << fen;
            EXPECT_TRUE(same_placement(by_uci, placement())) << v << ": " << fen;
            if (uci_refused) {
                EXPECT_TRUE(same_placement(by_uci, before)) << v << ": " << fen;
            }
        }
    }
}

TEST_F(Uci, FenHalfMoveClockCounts) {
    // The quiet rook move adds one to the 37 of the FEN.
    uci("position fen 4k3/8/8/8/8/8/8/4K2R w K - 37 60 moves h1h2");
    EXPECT_EQ(fifty, 38);
    // A count beyond the limit is cut to 100, and a FEN that ends before the counters, as below,
    // gives 0.
    uci("position fen 4k3/8/8/8/8/8/8/4K2R w K - 4000 60");
    EXPECT_EQ(fifty, 100);
    uci("position fen 4k3/8/8/8/8/8/8/4K2R w K -");
    EXPECT_EQ(fifty, 0);
}

TEST_F(Uci, OptionsRefuseBadValuesAndKeepTheOldOnes) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"setoption name Nope value 1", "no option 'Nope'"},
        {"setoption name OwnBook value maybe", "OwnBook takes true or false, not 'maybe'"},
        {"setoption name OwnBook", "OwnBook takes true or false, not ''"},
        {"setoption name Hash value 0", "Hash takes a whole number from 1 to"},
        {"setoption name Hash value 12abc", "Hash takes a whole number"},
        {"setoption name Hash value 99999999999999999999", "Hash takes a whole number"},
        {"setoption name UCI_Variant value atomic", "UCI_Variant takes one of chess crazyhouse"},
        {"setoption name Search value fast", "unknown search profile 'fast' (classic or modern)"},
        {"setoption value 3", "setoption needs 'name'"},
        {"nonsense", "unknown command 'nonsense'"},
    };
    const int tt_before = tt_size;
    for (const Case& c : cases) {
        const std::string answer = uci(c.line);
        EXPECT_EQ(answer.rfind("info string ", 0), 0u) << c.line;
        EXPECT_NE(answer.find(c.message), std::string::npos) << c.line << "\n" << answer;
    }
    EXPECT_EQ(books_enabled, 1);
    EXPECT_EQ(variant, NORMAL);
    uci("isready");
    EXPECT_EQ(tt_size, tt_before);
}

TEST_F(Uci, OptionsApply) {
    // Option names and the words true and false are matched without regard to case.
    EXPECT_EQ(uci("setoption name ownbook value FALSE"), "");
    EXPECT_EQ(books_enabled, 0);
    EXPECT_EQ(uci("setoption name Learning value true"), "");
    EXPECT_EQ(learning_enabled, 1);
    // Giveaway has no variant number of its own: it is SUICIDE with the giveaway flag set.
    EXPECT_EQ(uci("setoption name UCI_Variant value giveaway"), "");
    EXPECT_EQ(variant, SUICIDE);
    EXPECT_EQ(giveaway, 1);
    // Hash waits for isready, then splits as the default configuration does.
    const int tt_before = tt_size;
    EXPECT_EQ(uci("setoption name Hash value 4"), "");
    EXPECT_EQ(tt_size, tt_before);
    EXPECT_EQ(uci("isready"), "readyok\n");
    // Memory is shared out in units of three table lines and two cache entries. If a unit took 100
    // bytes, 4 MB would give 3 * 4194304 / 100 = 125829 lines and 83886 entries. Multiplying
    // before dividing matters, as the other order would round differently.
    const long unit = 3 * static_cast<long>(sizeof(TTLine)) + 2 * static_cast<long>(sizeof(ECacheEntry));
    EXPECT_EQ(tt_size, 3 * (4L << 20) / unit);
    EXPECT_EQ(ecache_size, 2 * (4L << 20) / unit);
    // The option list gives the current size as the default, so it now shows 4.
    EXPECT_NE(uci("uci").find("option name Hash type spin default 4 min 1"), std::string::npos);
}

// The move of a "bestmove" answer (the last line), "" when there is none.
std::string best_of(const std::string& answer) {
    const size_t at = answer.rfind("bestmove ");
    if (at == std::string::npos) return "";
    // Skips the nine characters of "bestmove "; the cut below drops anything after the move.
    const std::string rest = answer.substr(at + 9);
    return rest.substr(0, rest.find_first_of(" \n"));
}

TEST_F(Uci, GoLimitsAndClocks) {
    struct Case {
        const char* position;  // null: none given since the session began
        const char* go;
        const char* message;   // expected in the answer; "" for none
        const char* best;      // expected move; "" for any legal one
    };
    // The row without a position must stay first, because each later row sets one. Negative and
    // oversized clock values must still lead to a legal move. An unreadable word after searchmoves
    // does not cancel the move before it, while e7e5, not legal for White, is reported and leaves
    // the choice open. In the last row White is mated on g1, and the answer is 0000.
    const Case cases[] = {
        {nullptr, "go depth 2", "no position given", ""},
        {"position startpos", "go wtime -100 btime -100", "", ""},
        {"position startpos", "go wtime -99999999999999999999 btime -1", "", ""},
        {"position startpos", "go wtime 99999999999999999999 btime 5 winc -7 depth 2", "", ""},
        {"position startpos", "go movetime -5 depth 1", "", ""},
        {"position startpos", "go nodes 1", "", ""},
        {"position startpos", "go depth 3 searchmoves a2a3", "", "a2a3"},
        {"position startpos", "go depth 3 searchmoves h2h4 zz9", "", "h2h4"},
        {"position startpos", "go depth 2 searchmoves e7e5", "searchmoves: e7e5 is not a legal move here", ""},
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "go mate 1", "score mate 1", "d1d8"},
        {"position startpos", "go depth 2 sideways", "go: 'sideways' ignored", ""},
        // No legal move: the interface ends the game.
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", "go depth 2", "", "0000"},
    };
    for (const Case& c : cases) {
        if (c.position) uci(c.position);
        const std::string answer = uci(c.go);
        if (c.message[0]) {
            EXPECT_NE(answer.find(c.message), std::string::npos) << c.go << "\n" << answer;
        }
        const std::string best = best_of(answer);
        if (c.best[0]) {
            EXPECT_EQ(best, c.best) << c.go;
        } else {
            Move m;
            // The text is matched against the board as "go" left it, so this also needs the search
            // to have put the position back.
            EXPECT_TRUE(match_move_text(best.c_str(), &m)) << c.go << ": " << best;
        }
        // Clock values never stay negative, and the node and move limits are gone after each "go",
        // so they cannot restrict the next search.
        EXPECT_GE(time_left, 0) << c.go;
        EXPECT_GE(tc_increment, 0) << c.go;
        EXPECT_EQ(node_limit, 0) << c.go;
        EXPECT_EQ(search_move_count, 0) << c.go;
    }
}

// The lines of an answer.
std::vector<std::string> lines_of(const std::string& answer) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = answer.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(answer.substr(at, nl - at));
    return lines;
}

TEST_F(Uci, LongGamesAreSetUpAndSearched) {
    // Engine games drawn out to hundreds of moves (here 700 plies of knight
    // moves, then one more) are set up whole and answered with a move.
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string line = "position startpos moves";
    for (int i = 0; i < 701; i++) line += std::string(" ") + cycle[i % 4];
    uci("setoption name OwnBook value false");
    const std::string set_up = uci(line.c_str());
    EXPECT_EQ(set_up.find("info string"), std::string::npos) << set_up;
    EXPECT_EQ(game_ply, 701);
    const std::string answer = uci("go depth 2");
    EXPECT_EQ(answer.find("no search"), std::string::npos) << answer;
    EXPECT_NE(best_of(answer), "0000") << answer;
}

TEST_F(Uci, GoWithoutTheInterfacesPositionAnswersNoMove) {
    // Each case starts from a position that searches well, so that a move
    // of it would be a move of another position than the interface's.
    struct Case {
        const char* line;
        const char* reason;  // in the answer to "go"
    };
    const Case cases[] = {
        {"position fen hello world", "no search: the position sent last could not be set up (bad FEN 'hello world'"},
        {"position fen 4k3/8/8/8/8/8/8/4K3[X] w - - 0 1", "no piece 'X' can be held"},
        {"position sideways", "position needs startpos or fen"},
        {"position startpos moves e2e4 e7e5 e1e3 g1f3", "(illegal move e1e3)"},
        {"position startpos moves e2e4 P@e4", "(illegal move P@e4)"},
    };
    uci("setoption name OwnBook value false");
    for (const Case& c : cases) {
        uci("position startpos moves d2d4");
        uci(c.line);
        const std::string answer = uci("go depth 2");
        EXPECT_NE(answer.find("info string " ), std::string::npos) << c.line;
        EXPECT_NE(answer.find(c.reason), std::string::npos) << c.line << "\n" << answer;
        EXPECT_EQ(answer.find("info depth"), std::string::npos) << c.line << "\n" << answer;
        EXPECT_EQ(best_of(answer), "0000") << c.line;
        // Until a position is set up whole.
        EXPECT_EQ(best_of(uci("go depth 1")), "0000") << c.line;
    }
    // An infinite search answers once stopped, as a search would.
    uci("position fen hello world");
    ASSERT_EQ(write(write_fd, "stop\n", 5), 5);
    const std::string infinite = uci("go infinite");
    EXPECT_NE(infinite.find("no search"), std::string::npos) << infinite;
    EXPECT_EQ(best_of(infinite), "0000");
    // A position set up whole, or a new game, is searched again.
    uci("position startpos moves e2e4");
    EXPECT_NE(best_of(uci("go depth 2")), "0000");
    uci("position fen hello world");
    uci("ucinewgame");
    const std::string after_new_game = uci("go depth 2");
    EXPECT_NE(after_new_game.find("no position given"), std::string::npos) << after_new_game;
    EXPECT_NE(best_of(after_new_game), "0000");
    uci("position fen hello world");
    uci("setoption name UCI_Variant value crazyhouse");
    EXPECT_NE(best_of(uci("go depth 2")), "0000");
    books_enabled = 1;
}

TEST_F(Uci, GoInAFinishedGameAnswersTheResult) {
    struct Case {
        const char* variant;
        const char* fen;
        const char* result;  // "" while the game goes on
    };
    const Case cases[] = {
        // Losers: a side left with its king alone has won, whoever moves.
        {"losers", "k7/8/8/8/8/8/8/q3K3 w - - 0 1", "1-0 {White has nothing but its king left and wins}"},
        {"losers", "8/8/k7/3p4/3p1r2/K7/8/8 w - - 0 51", "1-0 {White has nothing but its king left and wins}"},
        {"losers", "k7/8/8/8/8/8/8/Q3K3 w - - 0 1", "0-1 {Black has nothing but its king left and wins}"},
        {"losers", "k7/p7/8/8/8/8/8/Q3K3 b - - 0 1", ""},
        // No legal move.
        {"chess", "6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", "0-1 {White is checkmated}"},
        {"chess", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Black is stalemated}"},
        {"crazyhouse", "k7/2K5/8/8/8/8/8/R7[] b - - 0 1", "1-0 {Black is checkmated}"},
        // A piece in hand to drop in between.
        {"crazyhouse", "k7/2K5/8/8/8/8/8/R7[n] b - - 0 1", ""},
        {"giveaway", "8/8/8/8/8/8/8/8 w - - 0 1", "1-0 {White has no legal move}"},
        {"suicide", "8/8/8/8/p7/P7/8/8 w - - 0 1", "1/2-1/2 {White has no legal move}"},
        {"suicide", "8/8/8/8/p7/P7/7p/8 w - - 0 1", "1-0 {White has no legal move}"},
    };
    uci("setoption name OwnBook value false");
    for (const Case& c : cases) {
        char option[64], position[128];
        std::snprintf(option, sizeof option, "setoption name UCI_Variant value %s", c.variant);
        std::snprintf(position, sizeof position, "position fen %s", c.fen);
        uci(option);
        EXPECT_EQ(uci(position), "") << c.fen;
        const std::string answer = uci("go depth 3");
        if (c.result[0]) {
            EXPECT_NE(answer.find(std::string("info string game over: ") + c.result), std::string::npos)
                << c.fen << "\n" << answer;
            EXPECT_EQ(best_of(answer), "0000") << c.fen;
        } else {
            EXPECT_EQ(answer.find("game over"), std::string::npos) << c.fen << "\n" << answer;
            Move m;
            EXPECT_TRUE(match_move_text(best_of(answer).c_str(), &m)) << c.fen << "\n" << answer;
        }
    }
    books_enabled = 1;
}

TEST_F(Uci, SearchStoppedByItsLimitSendsAFinalInfoLine) {
    uci("setoption name OwnBook value false");
    const char* const searches[] = {"go nodes 30000", "go nodes 100000", "go movetime 200", "go depth 5"};
    for (const char* go : searches) {
        uci("position startpos moves e2e4 c7c5");
        const std::vector<std::string> lines = lines_of(uci(go));
        ASSERT_GE(lines.size(), 2u) << go;
        const std::string& last = lines[lines.size() - 2];
        const std::string best = best_of(lines.back() + "\n");
        // The figures of the whole search, and its move first in the line.
        EXPECT_EQ(last.rfind("info depth ", 0), 0u) << go << ": " << last;
        EXPECT_NE(last.find(" nodes " + std::to_string(node_count) + " nps "), std::string::npos)
            << go << ": " << last;
        EXPECT_NE(last.find(" time "), std::string::npos) << go << ": " << last;
        EXPECT_NE(last.find(" pv " + best), std::string::npos) << go << ": " << last << " / " << best;
        // Sent once.
        EXPECT_NE(lines[lines.size() - 3], last) << go;
    }
    books_enabled = 1;
}

TEST_F(Uci, ClockMapsOntoTheTimeAllocation) {
    // The same clock as "level 0 5 2", "time 30000", "otim 30000" under xboard.
    uci("position startpos");
    uci("go wtime 300000 btime 300000 winc 2000 binc 2000 depth 1");
    EXPECT_EQ(moves_per_tc, 0);
    EXPECT_EQ(tc_minutes, 5);
    EXPECT_EQ(tc_seconds, 0);
    EXPECT_EQ(tc_increment, 2);
    EXPECT_EQ(tc_increment_cs, 200);
    EXPECT_EQ(time_left, 30000);
    EXPECT_EQ(opp_time_left, 30000);
    const int uci_budget = allocate_time();
    run_line("level 0 5 2");
    run_line("time 30000");
    run_line("otim 30000");
    EXPECT_EQ(allocate_time(), uci_budget);
    // Moves to go share the clock as the moves of a control share its base.
    uci("go wtime 60000 btime 1000 movestogo 20 depth 1");
    EXPECT_EQ(moves_per_tc, 20);
    EXPECT_EQ(time_left, 6000);
    time_bank = 0;  // what that search saved; every "go" starts without it
    EXPECT_EQ(allocate_time(), 6000 / 20 - 100);
    // An increment below a second: whole seconds for the classic plan, the
    // centiseconds for the modern one.
    uci("go wtime 10000 btime 10000 winc 100 binc 100 depth 1");
    EXPECT_EQ(tc_increment, 0);
    EXPECT_EQ(tc_increment_cs, 10);
}

TEST_F(Uci, MoveOverheadOption) {
    struct Case {
        int protocol;
        const char* line;
        int expected;
        const char* message;  // "" when applied
    };
    const Case cases[] = {
        {FOR_UCI, "setoption name Move Overhead value 250", 250, ""},
        {FOR_UCI, "setoption name move overhead value 0", 0, ""},
        {FOR_UCI, "setoption name Move Overhead value 5000", 5000, ""},
        {FOR_UCI, "setoption name Move Overhead value 5001", 5000, "Move Overhead takes a whole number from 0 to 5000"},
        {FOR_UCI, "setoption name Move Overhead value -1", 5000, "Move Overhead takes a whole number"},
        {FOR_UCI, "setoption name Move Overhead value 12ms", 5000, "Move Overhead takes a whole number"},
        {FOR_UCI, "setoption name Move Overhead", 5000, "Move Overhead takes a whole number"},
        {FOR_XBOARD, "option move overhead=40", 40, ""},
        {FOR_XBOARD, "option move overhead=x", 40, "Error (Move Overhead takes a whole number from 0 to 5000, not 'x')"},
        {FOR_XBOARD, "option move overhead=9999", 40, "Error (Move Overhead takes a whole number"},
    };
    for (const Case& c : cases) {
        std::string answer;
        if (c.protocol == FOR_UCI) {
            answer = uci(c.line);
        } else {
            use_xboard_mode(2);
            answer = run_line(c.line);
            use_xboard_mode(0);
        }
        EXPECT_EQ(move_overhead_ms, c.expected) << c.line;
        if (c.message[0]) {
            EXPECT_NE(answer.find(c.message), std::string::npos) << c.line << "\n" << answer;
        } else {
            EXPECT_EQ(answer, "") << c.line;
        }
    }
    EXPECT_NE(uci("uci").find("option name Move Overhead type spin default 40 min 0 max 5000\n"), std::string::npos);
    move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
}

// The budget printed by "Time for move : N" in the engine's log.
int budget_in(const std::string& log) {
    const size_t at = log.find("Time for move : ");
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 16);
}

// Move Overhead comes off a "movetime" and off a clock's plan, in both
// search profiles (the modern plan keeps it on the clock: its budget falls).
TEST_F(Uci, MoveOverheadComesOffTheBudget) {
    uci("setoption name OwnBook value false");
    for (const char* profile : {"classic", "modern"}) {
        SCOPED_TRACE(profile);
        uci((std::string("setoption name Search value ") + profile).c_str());
        uci("position startpos moves e2e4 e7e5");
        struct Case {
            const char* go;
            int overhead_ms;
        } cases[] = {{"go movetime 600 depth 1", 0}, {"go movetime 600 depth 1", 300},
                     {"go wtime 60000 btime 60000 depth 1", 0}, {"go wtime 60000 btime 60000 depth 1", 300}};
        int without = 0;
        for (const Case& c : cases) {
            move_overhead_ms = c.overhead_ms;
            uci(c.go);
            const int budget = budget_in(log);
            if (c.overhead_ms == 0) {
                without = budget;
                EXPECT_GT(budget, 30) << c.go;
            } else if (std::strstr(c.go, "movetime") || std::strcmp(profile, "classic") == 0) {
                EXPECT_EQ(budget, without - 30) << c.go;
            } else {
                EXPECT_LT(budget, without) << c.go;
            }
        }
    }
    move_overhead_ms = MOVE_OVERHEAD_DEFAULT;
    uci("setoption name Search value classic");
}

// Under "go ... searchmoves" the proof-number search is left out, the check
// of the chosen move too: every move loses here, yet nothing is refuted
// and one of the given moves is played.
TEST_F(Uci, SearchmovesLeaveOutTheProofNumberCheck) {
    uci("setoption name OwnBook value false");
    uci("setoption name UCI_Variant value suicide");
    uci("position fen rn6/8/8/8/8/8/8/6NR w - - 0 1");
    const std::string answer = uci("go depth 3 searchmoves h1h7 h1h6");
    EXPECT_EQ(answer.find("refuted"), std::string::npos) << answer;
    EXPECT_EQ(log.find("P: "), std::string::npos) << log;
    const std::string best = best_of(answer);
    EXPECT_TRUE(best == "h1h7" || best == "h1h6") << answer;
    uci("setoption name UCI_Variant value chess");
}

}  // namespace

namespace {

// The xboard side of the same settings: lines as the loop hands them over
// (lower-cased).
TEST(XboardOptions, OptionAndMemoryCommands) {
    reset_loop_state();
    use_xboard_mode(2);
    struct Case {
        const char* line;
        int* var;
        int expected;
        const char* answer;  // expected in the output; "" for none
    };
    const Case cases[] = {
        {"option Learning=1", &learning_enabled, 1, ""},
        {"option learning=off", &learning_enabled, 0, ""},
        {"option ownbook=0", &books_enabled, 0, ""},
        {"option ownbook=2", &books_enabled, 0, "Error (OwnBook takes true or false, not '2')"},
        {"option ownbook=1", &books_enabled, 1, ""},
        // UCI-only settings: xboard has "variant" and "memory" for them.
        {"option uci_variant=losers", &books_enabled, 1, "Error (no option 'uci_variant')"},
        {"option hash=8", &books_enabled, 1, "Error (no option 'hash')"},
    };
    for (const Case& c : cases) {
        const std::string out = run_line(c.line);
        EXPECT_EQ(variant, NORMAL) << c.line;
        EXPECT_EQ(*c.var, c.expected) << c.line;
        if (c.answer[0]) {
            EXPECT_NE(out.find(c.answer), std::string::npos) << c.line << "\n" << out;
        } else {
            EXPECT_EQ(out, "") << c.line;
        }
    }
    run_line("memory 2");
    const long unit = 3 * static_cast<long>(sizeof(TTLine)) + 2 * static_cast<long>(sizeof(ECacheEntry));
    EXPECT_EQ(tt_size, 3 * (2L << 20) / unit);
    EXPECT_EQ(table_megabytes(), 2);
    const int kept = tt_size;
    EXPECT_NE(run_line("memory -1").find("Error"), std::string::npos);
    EXPECT_EQ(tt_size, kept);
    use_xboard_mode(0);
    books_enabled = 1;
    learning_enabled = 0;
}

// Chat belongs to xboard: the searches that announce a mate or whisper the
// proof-number search's figures there write none of it in a UCI session,
// where it used to reach standard output.
TEST_F(Uci, SearchesThatChatUnderXboardWriteNoChat) {
    struct Case {
        const char* variant;
        const char* fen;
        const char* go;
        const char* chat;  // what xboard is told
    } cases[] = {
        {"normal", "k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 6", "tellics kibitz Mate in 2\n"},
        {"suicide", "8/8/8/8/8/p7/1p6/2R4N w - - 0 1", "go depth 4", "tellics whisper proof "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        reset_loop_state();
        run_line("xboard");
        run_line("protover 2");
        run_line("post");
        run_line((std::string("variant ") + c.variant).c_str());
        run_line((std::string("setboard ") + c.fen).c_str());
        run_line("sd 6");
        books_enabled = 0;
        testing::internal::CaptureStdout();
        think();
        const std::string xboard = testing::internal::GetCapturedStdout();
        EXPECT_NE(xboard.find(c.chat), std::string::npos) << xboard;

        reset_loop_state();
        uci_begin();
        uci("setoption name OwnBook value false");
        uci((std::string("setoption name UCI_Variant value ") + (c.variant[0] == 'n' ? "chess" : c.variant)).c_str());
        uci((std::string("position fen ") + c.fen).c_str());
        const std::string answer = uci(c.go);
        EXPECT_NE(answer.find("bestmove "), std::string::npos) << answer;
        EXPECT_EQ(log.find("tellics"), std::string::npos) << log;
        EXPECT_EQ(answer.find("tellics"), std::string::npos) << answer;
        uci("setoption name UCI_Variant value chess");
    }
}

}  // namespace
