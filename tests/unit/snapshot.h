// Snapshot of the whole position state, for tests that must find it restored
// bit for bit (make/unmake, searches).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "position/board.h"
#include "position/holdings.h"
#include "position/zobrist.h"

// Take one snapshot before the operation and one after it, at the same ply, then expect diff to be
// empty. Derived values such as hash and material are copied rather than recomputed, so a wrong
// restore shows even when the board itself is right. A new piece of position state needs a field
// here, a copy in take and a line in diff; without the last, a change in it goes unnoticed.
struct PositionSnapshot {
    int board[BOARD_SIZE];
    int pieces[PIECE_SLOTS];
    int squares[BOARD_SIZE];
    int is_promoted[PIECE_SLOTS];
    int moved[BOARD_SIZE];
    int holding[2][16];
    int num_pieces, material;
    int white_hand_material, black_hand_material;
    uint32_t hash, hold_hash;
    int white_to_move, ep_square, fifty, ply;
    int wking_loc, bking_loc, white_castled, black_castled;

    // The :: prefix is needed because the members carry the same names as the globals and hide
    // them inside the struct.
    static PositionSnapshot take() {
        PositionSnapshot s;
        // The sizes come from the members, so each array must keep the dimensions of its global; a
        // smaller member would leave the tail uncompared.
        std::memcpy(s.board, ::board, sizeof s.board);
        std::memcpy(s.pieces, ::pieces, sizeof s.pieces);
        std::memcpy(s.squares, ::squares, sizeof s.squares);
        std::memcpy(s.is_promoted, ::is_promoted, sizeof s.is_promoted);
        std::memcpy(s.moved, ::moved, sizeof s.moved);
        std::memcpy(s.holding, ::holding, sizeof s.holding);
        s.num_pieces = ::num_pieces;
        s.material = ::material;
        s.white_hand_material = ::white_hand_material;
        s.black_hand_material = ::black_hand_material;
        s.hash = ::hash;
        s.hold_hash = ::hold_hash;
        s.white_to_move = ::white_to_move;
        s.ep_square = ::ep_square;
        s.fifty = ::fifty;
        s.ply = ::ply;
        s.wking_loc = ::wking_loc;
        s.bking_loc = ::bking_loc;
        s.white_castled = ::white_castled;
        s.black_castled = ::black_castled;
        return s;
    }

    // Names of the fields that differ, empty when equal.
    std::string diff(const PositionSnapshot& o) const {
        std::string out;
        // Puts a space before each name but the first: differing board and hash give "board hash".
        auto note = [&out](bool same, const char* name) {
            if (!same) out += std::string(out.empty() ? "" : " ") + name;
        };
        // memcmp returns 0 for equal bytes, hence the negation. The arrays hold plain ints, so
        // equal bytes mean equal values.
        note(!std::memcmp(board, o.board, sizeof board), "board");
        note(!std::memcmp(pieces, o.pieces, sizeof pieces), "pieces");
        note(!std::memcmp(squares, o.squares, sizeof squares), "squares");
        note(!std::memcmp(is_promoted, o.is_promoted, sizeof is_promoted), "is_promoted");
        note(!std::memcmp(moved, o.moved, sizeof moved), "moved");
        note(!std::memcmp(holding, o.holding, sizeof holding), "holding");
        note(num_pieces == o.num_pieces, "num_pieces");
        note(material == o.material, "material");
        note(white_hand_material == o.white_hand_material, "white_hand_material");
        note(black_hand_material == o.black_hand_material, "black_hand_material");
        note(hash == o.hash, "hash");
        note(hold_hash == o.hold_hash, "hold_hash");
        note(white_to_move == o.white_to_move, "white_to_move");
        note(ep_square == o.ep_square, "ep_square");
        note(fifty == o.fifty, "fifty");
        note(ply == o.ply, "ply");
        note(wking_loc == o.wking_loc, "wking_loc");
        note(bking_loc == o.bking_loc, "bking_loc");
        note(white_castled == o.white_castled, "white_castled");
        note(black_castled == o.black_castled, "black_castled");
        return out;
    }
};
