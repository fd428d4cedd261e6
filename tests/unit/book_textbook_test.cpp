/*
 * Checks the text opening book from parsing to the choice of a move. Most tests write a small book
 * into their own directory, load it into the global book_lines, book_marks and book_line_count,
 * play the game to a position and look at what the book offers there. The choice depends on that
 * shared game state, so new_game has to come before play. The last two tests query the shipped
 * books under their own rule sets.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "book/textbook.h"
#include "book_fixture.h"

namespace {

class TextBook : public BookDir {
protected:
    void TearDown() override {
        // A failed load empties the book, so this test's lines cannot reach a later one.
        load_text_book_file("/nonexistent/none.opn");
        BookDir::TearDown();
    }
    static void write_book(const std::string& text) { write_file("book.opn", text); }
    // The result is 1 once the file is opened, even when it yields no line, and 0 when it cannot
    // be opened.
    static int load(const std::string& text) {
        write_book(text);
        return load_text_book_file("book.opn");
    }
    // The chosen move's coordinate text and the printed output.
    static std::string choose(std::string* out = nullptr) {
        // googletest allows one capture of standard output at a time, so choose must not be called
        // inside another.
        testing::internal::CaptureStdout();
        Move m = choose_book_move();
        std::string printed = testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return coord(m);
    }
};

TEST_F(TextBook, FileSyntax) {
    struct Case {
        const char* text;
        int lines;
        const char* first;  // text of line 0 ("" when none)
    };
    // A line is stored when its newline is read, so text after the last newline is dropped.
    // Blanks, tabs, carriage returns and marks are left out of the stored moves. A slash opens a
    // comment and the next one closes it, across line ends too: the unclosed one in the fifth row
    // swallows e7e5.
    const Case cases[] = {
        {"e2e4 e7e5", 0, ""},                                   // last line without newline
        {"e2e4 e7e5\ng1f3", 1, "e2e4e7e5"},                     // likewise the second
        {"\n\n  \t\ne2e4\te7e5\n\n", 1, "e2e4e7e5"},             // empty rows take no slot
        {"/ a comment\nover / e2e4 / and / e7e5\n", 1, "e2e4e7e5"},
        {"e2e4\n/ never closed\ne7e5\n", 1, "e2e4"},
        {"e2e4 e7e5\r\nd2d4 d7d5\r\n", 2, "e2e4e7e5"},
        {"e2e4! e7e5?? g1f3=\n", 1, "e2e4e7e5g1f3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.text), 1);
        EXPECT_EQ(book_line_count, c.lines) << c.text;
        EXPECT_STREQ(book_lines[0], c.first) << c.text;
    }
}

TEST_F(TextBook, AnnotationCodes) {
    // "b5a4 ?!": the blank ends the run, so "?" then "!" after it; in
    // "g8f6 !/ c /!" the comment does not end the run.
    load("e2e4! e7e5? g1f3!? b8c6!! f1b5?? a7a6= b5a4 ?! g8f6 !/ c /! e1g1\ne2!e4\n");
    const int want[] = {MARK_GOOD, MARK_BAD, MARK_PAIR_QUESTION, MARK_PAIR_EXCLAM, MARK_PAIR_QUESTION,
                        MARK_EQUAL, MARK_PAIR_EXCLAM, MARK_PAIR_EXCLAM, MARK_NONE};
    ASSERT_EQ(book_line_count, 2);
    for (int i = 0; i < 9; i++) EXPECT_EQ(book_marks[0][i], want[i]) << i;
    // Fewer than three move characters: the mark is ignored.
    EXPECT_EQ(book_marks[1][0], MARK_NONE);
}

TEST_F(TextBook, LimitsAndBadBytes) {
    std::string longline;
    // 60 moves make 240 characters, more than a line keeps. Index 39 below is the fortieth move,
    // matching a limit of 160 characters, so it must change along with BOOK_LINE_CHARS.
    for (int i = 0; i < 60; i++) longline += "g1f3 ";
    longline += "!\n";
    load(longline);
    ASSERT_EQ(book_line_count, 1);
    EXPECT_EQ(std::strlen(book_lines[0]), static_cast<size_t>(BOOK_LINE_CHARS));
    EXPECT_EQ(book_marks[0][39], MARK_GOOD);  // the mark goes to the last kept move

    std::string many;
    for (int i = 0; i < MAX_BOOK_LINES + 10; i++) many += "e2e4\n";
    load(many);
    EXPECT_EQ(book_line_count, MAX_BOOK_LINES);

    std::string noise;
    // 7919 is odd, so each run of 256 steps yields every byte value once, newlines, slashes and
    // zero bytes included. Beyond about 271000 steps the product would overflow an int.
    for (int i = 0; i < 200000; i++) noise += static_cast<char>((i * 7919) % 256);
    load(noise);
    EXPECT_LE(book_line_count, MAX_BOOK_LINES);
    play("e2e4");
    choose();  // must not crash whatever the lines hold

    EXPECT_EQ(load_text_book_file("no-such-book.opn"), 0);
    EXPECT_EQ(book_line_count, 0);
    EXPECT_EQ(choose(), "none");
}

TEST_F(TextBook, GoodMovesOnly) {
    load("e2e4 e7e5 g1f3!\ne2e4 e7e5 b1c3\n");
    play("e2e4 e7e5");
    std::string out;
    // The mark on g1f3 shuts out the unmarked b1c3. If both were drawn evenly, 20 equal results
    // would come about once in a million runs.
    for (int i = 0; i < 20; i++) EXPECT_EQ(choose(&out), "g1f3");
    EXPECT_EQ(out, "Book moves: 1\n");
}

TEST_F(TextBook, ChanceFollowsTheNumberOfLines) {
    load("e2e4 e7e5 g1f3\ne2e4 e7e5 b1c3\ne2e4 e7e5 g1f3 b8c6\n");
    play("e2e4 e7e5");
    seed_book_random(12345);
    int knight_f3 = 0;
    // Two of three lines continue with g1f3, so about 4000 draws should pick it. The margin of
    // 0.03 is 180 draws, about five standard deviations.
    const int draws = 6000;
    // One capture spans all draws, so the report repeats and only its first 14 characters are
    // compared. The 3 counts matching lines, not distinct moves.
    testing::internal::CaptureStdout();
    for (int i = 0; i < draws; i++) knight_f3 += choose_book_move().target == F3;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 14), "Book moves: 3\n");
    EXPECT_NEAR(static_cast<double>(knight_f3) / draws, 2.0 / 3.0, 0.03);
}

TEST_F(TextBook, MarksThatExcludeAMove) {
    struct Case {
        const char* mark;
        bool played;
    };
    const Case cases[] = {{"?", false}, {"!!", false}, {"??", true}, {"!?", true}, {"=", true}, {"", true}};
    for (const Case& c : cases) {
        new_game(NORMAL);
        load(std::string("e2e4 e7e5 g1f3") + c.mark + "\n");
        play("e2e4 e7e5");
        EXPECT_EQ(choose(), c.played ? "g1f3" : "none") << c.mark;
    }
}

TEST_F(TextBook, FirstMoveAndIllegalLines) {
    // At the start every line matches; e2e5 is no move and b1d2 is blocked.
    load("e2e4 e7e5\nd2d4\ne2e5\nb1d2\nc2c4 e7e5\n");
    std::string out;
    seed_book_random(7);
    bool seen[3] = {false, false, false};
    for (int i = 0; i < 200; i++) {
        std::string m = choose(&out);
        EXPECT_TRUE(m == "e2e4" || m == "d2d4" || m == "c2c4") << m;
        seen[m == "e2e4" ? 0 : m == "d2d4" ? 1 : 2] = true;
    }
    // All five lines match the empty game, but the two with illegal first moves are not counted.
    EXPECT_EQ(out, "Book moves: 3\n");
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
    // The game left the book.
    play("a2a3");
    EXPECT_EQ(choose(), "none");
}

TEST_F(TextBook, LosersCapturesAreCompulsory) {
    new_game(LOSERS);
    load("e2e4 d7d5 g1f3\ne2e4 d7d5 e4d5\n");
    play("e2e4 d7d5");
    // The capture e4d5 is forced, so g1f3 is illegal here although its line comes first in the
    // book.
    for (int i = 0; i < 20; i++) EXPECT_EQ(choose(), "e4d5");
}

// Every line of the shipped books is a legal game in its rule set.
TEST_F(TextBook, ShippedBooksArePlayable) {
    struct Book {
        Variant v;
        const char* file;
    };
    const Book books[] = {{NORMAL, "normal.opn"}, {CRAZYHOUSE, "zh.opn"}, {BUGHOUSE, "bug.opn"},
                          {SUICIDE, "suicide.opn"}, {LOSERS, "losers.opn"}};
    for (const Book& b : books) {
        EXPECT_STREQ(text_book_name(b.v), b.file);
        std::string path = std::string(KOLVO_SOURCE_DIR) + "/data/" + b.file;
        select_rules(b.v);
        ASSERT_EQ(load_text_book_file(path.c_str()), 1) << path;
        ASSERT_GT(book_line_count, 0) << path;
        std::vector<std::string> lines(book_lines, book_lines + book_line_count);
        for (const std::string& line : lines) {
            new_game(b.v);
            // Stored moves take four characters each; another length would mean a broken move that
            // shifts the slices after it.
            ASSERT_EQ(line.size() % 4, 0u) << b.file << ": " << line;
            for (size_t i = 0; i < line.size(); i += 4) {
                std::string move = line.substr(i, 4);
                Move m;
                ASSERT_TRUE(match_move_text(move.c_str(), &m)) << b.file << ": " << line << " at " << move;
                record_game_move(m, move.c_str());
            }
        }
    }
}

// Rows kept only for the reply to a rare move carry "?" on that move: the
// shipped books offer the engine only the moves of their main lines.
TEST_F(TextBook, ShippedBooksOfferOnlyTheirMainLines) {
    struct Case {
        Variant v;
        const char* moves;  // played so far
        std::set<std::string> offered;
    };
    const Case cases[] = {
        {NORMAL, "", {"e2e4", "d2d4", "c2c4", "g1f3"}},
        {NORMAL, "e2e4 e7e5", {"g1f3"}},
        {NORMAL, "e2e4 c7c5", {"g1f3"}},
        {NORMAL, "d2d4 d7d5", {"c2c4"}},
        {NORMAL, "d2d4 g8f6", {"c2c4"}},
        {NORMAL, "d2d4 g8f6 c2c4", {"e7e6", "g7g6", "c7c5"}},
        {CRAZYHOUSE, "", {"e2e4", "d2d4", "b1c3", "g1f3", "c2c4"}},
        {BUGHOUSE, "", {"e2e4", "d2d4", "g1f3", "b1c3"}},
        {SUICIDE, "", {"e2e3"}},
        {LOSERS, "", {"e2e3"}},
    };
    for (const Case& c : cases) {
        select_rules(c.v);
        const std::string path = std::string(KOLVO_SOURCE_DIR) + "/data/" + text_book_name(c.v);
        ASSERT_EQ(load_text_book_file(path.c_str()), 1) << path;
        new_game(c.v);
        play(c.moves);
        static Move found[MAX_BOOK_LINES];
        // This returns the candidates without a random draw, so they can be compared exactly.
        // Several lines may give the same move, and the set merges them.
        const int n = text_book_moves(found, MAX_BOOK_LINES);
        std::set<std::string> offered;
        for (int i = 0; i < n; i++) offered.insert(coord(found[i]));
        EXPECT_EQ(offered, c.offered) << text_book_name(c.v) << " after \"" << c.moves << "\"";
    }
}

}  // namespace
