// Shared types and constants of the engine.
#pragma once

#include <cstdint>

// Piece codes: white pieces odd, the black piece of a kind is the white code + 1.
enum : int {
    FRAME = 0,
    WPAWN = 1, BPAWN = 2,
    WKNIGHT = 3, BKNIGHT = 4,
    WKING = 5, BKING = 6,
    WROOK = 7, BROOK = 8,
    WQUEEN = 9, BQUEEN = 10,
    WBISHOP = 11, BBISHOP = 12,
    EMPTY = 13
};

enum : int { BLACK = 0, WHITE = 1 };

// The rule sets; what each means is its row of position/variants.h.
enum Variant : int { CRAZYHOUSE = 0, BUGHOUSE = 1, NORMAL = 2, SUICIDE = 3, LOSERS = 4 };

enum Phase : int { OPENING = 0, MIDDLEGAME = 1, ENDGAME = 2 };

enum GameResult : int {
    RESULT_NONE = 0,
    RESULT_DRAW = 1,
    RESULT_BLACK_MATES = 2,
    RESULT_WHITE_MATES = 3,
    RESULT_FIFTY = 4,
    RESULT_REPETITION = 5
};

// Squares of the 12x12 mailbox: square of file f, rank r (1..8) is 12*r + f + 13.
enum : int {
    A1 = 26, B1, C1, D1, E1, F1, G1, H1,
    A2 = 38, B2, C2, D2, E2, F2, G2, H2,
    A3 = 50, B3, C3, D3, E3, F3, G3, H3,
    A4 = 62, B4, C4, D4, E4, F4, G4, H4,
    A5 = 74, B5, C5, D5, E5, F5, G5, H5,
    A6 = 86, B6, C6, D6, E6, F6, G6, H6,
    A7 = 98, B7, C7, D7, E7, F7, G7, H7,
    A8 = 110, B8, C8, D8, E8, F8, G8, H8
};

constexpr int BOARD_SIZE = 144;
constexpr int MAX_PIECES = 61;       // piece numbers 1..61
constexpr int PIECE_SLOTS = 62;
constexpr int PIECE_CODES = 17;
constexpr int MAX_MOVES = 512;
constexpr int MAX_PLY = 300;
// Plies a game record holds: more than any game the fifty-move rule allows
// (about 5 950 moves), so an interface's game never outgrows it.
constexpr int MAX_GAME_PLY = 12000;

// One mate scale: a side mated at ply p scores p - MATE, and scores beyond
// +-MATE_BOUND are mate scores.
constexpr int MATE = 1000000;
constexpr int MATE_BOUND = 999500;
constexpr int mated_at(int p) { return p - MATE; }
constexpr int mate_at(int p) { return MATE - p; }
constexpr bool is_mate_score(int s) { return s > MATE_BOUND || s < -MATE_BOUND; }

constexpr int square_of(int file, int rank) { return 12 * rank + file + 13; }

// Direction offsets on the mailbox, in the order every walk uses them.
constexpr int ORTHOGONAL_DIRS[4] = {12, -12, 1, -1};
constexpr int DIAGONAL_DIRS[4] = {11, -11, 13, -13};
constexpr int KNIGHT_OFFSETS[8] = {10, -10, 14, -14, 23, -23, 25, -25};
constexpr int KING_OFFSETS[8] = {13, 12, 11, 1, -1, -11, -12, -13};

struct Move {
    int32_t from;      // 0 for a drop
    int32_t target;
    int32_t captured;  // piece code on target before the move, EMPTY if none
    int32_t promoted;  // promotion piece, or the dropped piece; else 0
    int32_t castled;   // 0, 1..4
    int32_t ep;        // 1 for an en-passant capture
};

struct UndoRecord {
    int captured_num;
    int captured_promoted;
    int saved_ep;
    int saved_fifty;
    int saved_king_loc;  // king square before a king move (suicide may have several kings)
};

constexpr Move dummy_move = {0, 0, 0, 0, 0, 0};
// No move: the search found none, or none was given.
inline bool is_no_move(const Move& m) { return m.from == dummy_move.from && m.target == dummy_move.target; }

inline bool is_white_piece(int p) { return p != EMPTY && (p & 1); }
inline bool is_black_piece(int p) { return p != FRAME && !(p & 1); }
inline bool same_move(const Move& a, const Move& b) {
    return a.from == b.from && a.target == b.target && a.promoted == b.promoted;
}
