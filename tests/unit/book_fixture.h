// Book tests: each test in a fresh directory (removed afterwards), with
// helpers to write files and to play a game as the command loop does.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/learn.h"
#include "interface/game.h"
#include "position/notation.h"
#include "position_setup.h"

class BookDir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/kolvo_book_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        new_game(NORMAL);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_dir), 0);
        EXPECT_EQ(std::system(("rm -rf " + std::string(dir)).c_str()), 0);
    }
    static void new_game(Variant v) {
        setup(v, nullptr);
        game_text[0] = '\0';
        book_learn_count = 0;
    }
    static void write_file(const char* name, const std::string& text) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Plays coordinate moves as the game loop does (game_text, book_ply).
    static void play(const char* moves) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%s", moves);
        for (char* t = std::strtok(buf, " "); t; t = std::strtok(nullptr, " ")) {
            Move m;
            ASSERT_TRUE(match_move_text(t, &m)) << t;
            record_game_move(m, t);
        }
    }
    static std::string coord(const Move& m) {
        if (m.target == 0) return "none";
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, m);
        return text;
    }

    char old_dir[4096];
    char dir[64];
};
