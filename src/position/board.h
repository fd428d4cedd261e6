// The single global position: board, piece list and game state.
#pragma once

#include <cstdint>

#include "position/types.h"

// Square tables (0 on frame squares): file 1..8, rank 1..8, and the numbers
// 1..15 of the +13 and +11 diagonals.
extern const int (&file_of)[BOARD_SIZE];
extern const int (&rank_of)[BOARD_SIZE];
extern const int (&diag_a1h8)[BOARD_SIZE];
extern const int (&diag_a8h1)[BOARD_SIZE];

extern int board[BOARD_SIZE];
extern int pieces[PIECE_SLOTS];
extern int squares[BOARD_SIZE];
extern int is_promoted[PIECE_SLOTS];
extern int num_pieces;

extern int white_to_move;
extern int wking_loc, bking_loc;
extern int moved[BOARD_SIZE];
extern int white_castled, black_castled;
extern int ep_square;
extern int fifty;
extern int ply;
extern int material;
extern int book_ply;

// The fifty-move rule has drawn the game: more than 100 plies without a
// capture or a pawn move.
inline int fifty_move_draw() { return fifty > 100; }

extern Variant variant;
extern int giveaway;
extern int piece_value[PIECE_CODES];

extern UndoRecord undo_stack[MAX_PLY];

// Game record, owned by the command loop.
extern Move game_moves[MAX_GAME_PLY];
extern UndoRecord game_undo[MAX_GAME_PLY];
// The rule set each game move was made under: taking a move back reverses
// exactly what making it changed, whatever the rule set is by then.
extern Variant game_variant[MAX_GAME_PLY];
// Keys of every game position and of the current search line.
constexpr int HASH_HISTORY_SIZE = MAX_GAME_PLY + MAX_PLY + 2;
extern uint32_t hash_history[HASH_HISTORY_SIZE];
extern int game_ply;

// Game state set by the command loop and the root driver.
extern int game_result;
// The side the engine plays.
extern int computer_side;
// 1 while black is to move at the game level (read by the proof-number search).
extern int pn_root_black;
// Coordinate text of the game moves, for the text opening book.
constexpr int GAME_TEXT_SIZE = 256;
extern char game_text[GAME_TEXT_SIZE];

// Bit n set for every piece number n (1..61) in use, by colour (WHITE,
// BLACK: the parity of the piece code), so that the pieces of one side can
// be walked in number order without visiting the others or the free
// numbers. Kept by make/unmake and rebuild_piece_list.
extern uint64_t side_pieces[2];
static_assert(PIECE_SLOTS <= 64, "piece numbers fit a 64-bit set");

inline uint64_t live_piece_mask() { return side_pieces[WHITE] | side_pieces[BLACK]; }

// check_board for one square s (0..143): an empty or frame square has no
// piece number; a piece's number leads back to s and is in its colour's set.
inline bool square_consistent(int s) {
    const int p = board[s], n = squares[s];
    if (p == EMPTY || p == FRAME) return n == 0;
    return n > 0 && n < PIECE_SLOTS && pieces[n] == s && (side_pieces[p & 1] >> n & 1);
}

// Copies the rule set's piece values into piece_value.
void set_piece_values(Variant v);

void init_game();
// Returns 1 when the position was set up, 0 when it was refused (a board
// field that names no square, more than MAX_PIECES pieces, or hands that
// cannot be read); a refused FEN leaves the previous position unchanged and
// fen_refusal() says why. Hands written in brackets after the board
// (".../RNBQKBNR[Qn]") or as a ninth field after a slash (".../RNBQKBNR/Qn",
// empty or "-" for none), upper case white, replace both hands; without
// them the hands stay as they were. "~" after a piece marks it as promoted.
// Every protocol reads its FEN here, so all refuse the same texts.
int read_fen(const char* text);
// Why the last refused FEN was refused ("more than 61 pieces"), without
// newline.
const char* fen_refusal();
// Returns 0 when the board holds more pieces than can be numbered; the
// extra pieces are then removed from the board.
int rebuild_piece_list();
void clear_board();
// Returns 1 when consistent; otherwise prints the first inconsistency and,
// when fatal is set, shows the board and exits.
int check_board(int fatal = 1);
