// Setting up positions of any rule set for the position tests.
#pragma once

#include <cstdio>
#include <string>

#include "position/board.h"
#include "position/holdings.h"
#include "position/movegen.h"
#include "position/types.h"
#include "position/zobrist.h"

inline void select_rules(Variant v, int as_giveaway = 0) {
    static int keys_ready = 0;
    if (!keys_ready) {
        init_zobrist();
        keys_ready = 1;
    }
    variant = v;
    giveaway = as_giveaway;
    set_piece_values(v);
}

// Sets up fen (or the initial position when fen is null) under rule set v,
// with hands given as holding text ("[PN] [q]") when hands is not null.
inline void setup(Variant v, const char* fen, const char* hands = nullptr, int as_giveaway = 0) {
    select_rules(v, as_giveaway);
    init_game();
    compute_hash();
    if (fen) read_fen(fen);
    if (hands) parse_holding(hands);
    fifty = 0;
    ply = 0;
    game_ply = 0;
    captures = 0;
    hash_history[0] = hash;
}

inline std::string square_name(int s) {
    if (!s) return "@";
    char buf[3] = {static_cast<char>('a' + file_of[s] - 1), static_cast<char>('0' + rank_of[s]), 0};
    return buf;
}

inline std::string move_name(const Move& m) {
    static const char letters[] = " PPNNKKRRQQBB";
    std::string s;
    if (m.from == 0) s = std::string(1, letters[m.promoted]) + "@" + square_name(m.target);
    else s = square_name(m.from) + square_name(m.target);
    if (m.from && m.promoted) s += static_cast<char>(letters[m.promoted] - 'A' + 'a');
    return s;
}
