// Position set-up shared by the evaluation tests.
#pragma once

#include <gtest/gtest.h>

#include "eval/crazyhouse.h"
#include "eval/eval.h"
#include "interface/game.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/zobrist.h"

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        init_zobrist();
        zh_hand_scaling = 1;
        zh_king_patterns = 1;
        zh_king_zone = 0;
        computer_side = BLACK;
        ecache_size = 1024;
        alloc_ecache();
    }
    void TearDown() override {
        free_ecache();
        variant = NORMAL;
        set_piece_values(NORMAL);
        zh_king_zone = 0;
        computer_side = BLACK;
    }
    // Sets up a FEN in a rule set: empty hands, no moves made, no castling played.
    static void setup(Variant v, const char* fen, int wc = 0, int bc = 0) {
        variant = v;
        set_piece_values(v);
        white_hand_material = black_hand_material = 0;
        for (int& m : moved) m = 0;  // the FEN reader keeps the counts it does not set
        ASSERT_EQ(read_fen(fen), 1) << fen;
        white_castled = wc;
        black_castled = bc;
    }
};
