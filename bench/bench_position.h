// Setting up a benchmark position of any rule set.
#pragma once

#include "position/board.h"
#include "position/holdings.h"
#include "position/zobrist.h"

// The rule set v and the position fen, with hands given as holding text
// ("[PN] [q]") when hands is not null; no game record before it.
inline void set_up_position(Variant v, const char* fen, const char* hands) {
    variant = v;
    giveaway = 0;
    set_piece_values(v);
    init_game();
    compute_hash();
    read_fen(fen);
    if (hands) parse_holding(hands);
    ply = 0;
    game_ply = 0;
    hash_history[0] = hash;
}
