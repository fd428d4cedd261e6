/*
 * Sets up a position directly on the shared board: edit_line takes placements while edit_mode is
 * set, and edit_finish turns the result into the start of a new game. Each placement renews the
 * piece list and keys, but the transposition table is cleared only at the end.
 */
#include "interface/edit.h"

#include <cstdio>
#include <cstring>

#include "book/learn.h"
#include "interface/commands.h"
#include "interface/game.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "search/tt.h"

namespace {

int lower(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
int is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int piece_of(int letter, int color) {
    switch (letter) {
        case 'p': return color ? BPAWN : WPAWN;
        case 'n': return color ? BKNIGHT : WKNIGHT;
        case 'b': return color ? BBISHOP : WBISHOP;
        case 'r': return color ? BROOK : WROOK;
        case 'q': return color ? BQUEEN : WQUEEN;
        case 'k': return color ? BKING : WKING;
        case 'x': return EMPTY;
        default: return FRAME;  // no piece
    }
}

}  // namespace

void edit_begin() {
    edit_mode = 1;
    edit_color = 0;
}

int edit_line(const char* line) {
    if (!edit_mode) return 0;
    if (line[0] == 'c') {
        edit_color = 1 - edit_color;
        return 1;
    }
    if (line[0] == '#') {
        clear_board();
        compute_hash();  // keys of the empty board, for commands given while editing
        book_learn_count = 0;
        game_ply = 0;
        return 1;
    }
    // Only the shape is tested, so pe9 counts as handled although edit_place_piece then changes
    // nothing. The tests stop at the end of a short line.
    if (is_letter(line[0]) && is_letter(line[1]) && line[2] >= '0' && line[2] <= '9') {
        edit_place_piece(edit_color, line[0], line[1], line[2]);
        return 1;
    }
    return 0;
}

int edit_finish() {
    if (!edit_mode) return 0;
    edit_mode = 0;
    if (wking_loc == E1) white_castled = 0;
    if (bking_loc == E8) black_castled = 0;
    // record_game_move adds to game_text only while book_ply is below 40, so 50 keeps later moves
    // out of it.
    book_ply = 50;
    std::memset(game_text, 0, sizeof game_text);
    ep_square = 0;
    game_ply = 0;
    clear_tt();
    compute_hash();
    rebuild_piece_list();
    // Must follow compute_hash, since entry 0 is the key of the new starting position.
    hash_history[0] = hash;
    return 1;
}

void edit_place_piece(int color, char letter, char file_char, char rank_char) {
    const int file = lower(file_char) - 'a' + 1;
    const int rank = rank_char - '0';
    if (file < 1 || file > 8 || rank < 1 || rank > 8) return;
    const int piece = piece_of(lower(letter), color & 1);
    if (piece == FRAME) return;
    const int sq = square_of(file, rank);
    // Replacing a piece or clearing a square does not raise the count, so only a new piece on an
    // empty square meets the limit.
    if (piece != EMPTY && board[sq] == EMPTY && num_pieces >= MAX_PIECES) {
        std::printf("Too many pieces: at most %d can stand on the board.\n", MAX_PIECES);
        return;
    }
    board[sq] = piece;
    if (piece == WKING) wking_loc = sq;
    if (piece == BKING) bking_loc = sq;
    // Keep the piece list and keys in step, so that commands given while
    // editing see a consistent position.
    rebuild_piece_list();
    compute_hash();
}
