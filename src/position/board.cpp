/*
 * Holds the position as global state and sets it up, from the initial array, from a FEN text or
 * empty. The squares in board are the source: rebuild_piece_list derives from them the numbered
 * piece list, its reverse map, the sets by colour and the material sum, so code that fills board
 * directly must call it afterwards. read_fen parses the board field into a separate record and
 * touches the globals only once that field is accepted. check_board tests that the derived tables
 * still agree with the squares.
 */
#include "position/board.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "position/holdings.h"
#include "position/movegen.h"
#include "position/zobrist.h"

namespace {

// Indexed by board square; entries for frame squares stay 0, which no real file, rank or diagonal
// number uses.
struct SquareTables {
    int file[BOARD_SIZE];
    int rank[BOARD_SIZE];
    int a1h8[BOARD_SIZE];
    int a8h1[BOARD_SIZE];
};

// Rank 1 reads 1..8; each rank up shifts the row right by one and brings in
// the next number (9, 10, ...) at file a.
constexpr int diagonal_number(int f, int r) { return f - (r - 1) >= 1 ? f - (r - 1) : 8 + (r - f); }

constexpr SquareTables make_tables() {
    SquareTables t{};
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) {
            int s = square_of(f, r);
            t.file[s] = f;
            t.rank[s] = r;
            t.a1h8[s] = diagonal_number(f, r);
            // The same numbering with the ranks mirrored: a8 counts as (1, 1) and gives 1, b1 as
            // (2, 8), where 2 - 7 is below 1, so 8 + (8 - 2) = 14.
            t.a8h1[s] = diagonal_number(f, 9 - r);
        }
    return t;
}

constexpr SquareTables tables = make_tables();
static_assert(tables.a1h8[A1] == 1 && tables.a1h8[H8] == 1 && tables.a1h8[A2] == 9 && tables.a1h8[A8] == 15);
static_assert(tables.a8h1[A8] == 1 && tables.a8h1[H1] == 1 && tables.a8h1[A1] == 15 && tables.a8h1[B1] == 14);

// P, N, K, R, Q, B per rule set, in Variant order.
constexpr int value_rows[5][6] = {
    {100, 210, 4000, 250, 450, 230},
    {100, 210, 4000, 250, 450, 230},
    {100, 310, 4000, 500, 900, 325},
    {15, 150, 500, 150, 50, 0},
    {80, 320, 1000, 350, 400, 270},
};

constexpr int back_rank[8] = {WROOK, WKNIGHT, WBISHOP, WQUEEN, WKING, WBISHOP, WKNIGHT, WROOK};

}  // namespace

const int (&file_of)[BOARD_SIZE] = tables.file;
const int (&rank_of)[BOARD_SIZE] = tables.rank;
const int (&diag_a1h8)[BOARD_SIZE] = tables.a1h8;
const int (&diag_a8h1)[BOARD_SIZE] = tables.a8h1;

int board[BOARD_SIZE];
// Piece number to square, 0 for a number with no piece on the board. Numbers start at 1, so that 0
// in squares can mean that no piece stands there.
int pieces[PIECE_SLOTS];
int squares[BOARD_SIZE];
int is_promoted[PIECE_SLOTS];
int num_pieces;
// Bit i stands for piece number i; the index is the lowest bit of the piece code, odd codes being
// white.
uint64_t side_pieces[2];

int white_to_move = 1;
int wking_loc = E1, bking_loc = E8;
int moved[BOARD_SIZE];
int white_castled, black_castled;
int ep_square;
int fifty;
int ply;
int material;
int book_ply;
int game_result;
int computer_side;
int pn_root_black;
char game_text[GAME_TEXT_SIZE];

Variant variant = NORMAL;
int giveaway;
// Black values are negative, so that adding the values of the pieces on the board gives white's
// material less black's. The start values equal the third row of value_rows.
int piece_value[PIECE_CODES] = {0, 100, -100, 310, -310, 4000, -4000, 500, -500, 900, -900, 325, -325, 0, 0, 0, 0};

UndoRecord undo_stack[MAX_PLY];

Move game_moves[MAX_GAME_PLY];
UndoRecord game_undo[MAX_GAME_PLY];
Variant game_variant[MAX_GAME_PLY];
uint32_t hash_history[HASH_HISTORY_SIZE];
int game_ply;

// Leaves material as it was, summed with the former values; rebuild_piece_list sums it anew.
void set_piece_values(Variant v) {
    const int* row = value_rows[v];
    const int kinds[6] = {WPAWN, WKNIGHT, WKING, WROOK, WQUEEN, WBISHOP};
    for (int i = 0; i < PIECE_CODES; i++) piece_value[i] = 0;
    for (int k = 0; k < 6; k++) {
        piece_value[kinds[k]] = row[k];
        piece_value[kinds[k] + 1] = -row[k];
    }
}

// Sets up the initial array. It does not call compute_hash, so a caller that needs the hash has to
// compute it afterwards.
void init_game() {
    for (int s = 0; s < BOARD_SIZE; s++) board[s] = FRAME;
    for (int f = 1; f <= 8; f++) {
        board[square_of(f, 1)] = back_rank[f - 1];
        board[square_of(f, 2)] = WPAWN;
        for (int r = 3; r <= 6; r++) board[square_of(f, r)] = EMPTY;
        board[square_of(f, 7)] = BPAWN;
        board[square_of(f, 8)] = back_rank[f - 1] + 1;
    }
    std::memset(moved, 0, sizeof moved);
    // Cleared before rebuild_piece_list, which carries marks over by square: a mark left from the
    // last game would otherwise pass to the piece now standing there.
    std::memset(is_promoted, 0, sizeof is_promoted);
    std::memset(holding, 0, sizeof holding);

    white_to_move = 1;
    ep_square = 0;
    wking_loc = E1;
    bking_loc = E8;
    white_castled = black_castled = 0;
    game_result = RESULT_NONE;
    captures = 0;
    num_pieces = 32;
    material = 0;
    white_hand_material = black_hand_material = 0;

    rebuild_piece_list();

    book_ply = 0;
    fifty = 0;
    ply = 0;
}

namespace {

// FRAME serves as the answer for a letter that names no piece, as no piece has that code.
int piece_from_letter(char c) {
    switch (c) {
        case 'P': return WPAWN;
        case 'N': return WKNIGHT;
        case 'B': return WBISHOP;
        case 'R': return WROOK;
        case 'Q': return WQUEEN;
        case 'K': return WKING;
        case 'p': return BPAWN;
        case 'n': return BKNIGHT;
        case 'b': return BBISHOP;
        case 'r': return BROOK;
        case 'q': return BQUEEN;
        case 'k': return BKING;
        default: return FRAME;
    }
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool at_field_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// What the board field describes: the squares, the king squares, the hands
// (when the field carries them in brackets) and the pieces marked promoted
// with "~".
struct BoardField {
    int b[BOARD_SIZE];
    // Start as the current king squares, and so stay unchanged for a colour whose king the field
    // does not show.
    int wk, bk;
    int has_hands;
    int hands[2][16];
    int promoted_on[BOARD_SIZE];
};

// Not cleared on success, so it describes the last refusal and has meaning only after read_fen has
// returned 0.
char fen_message[128];

// text is used as a printf format, with c as the argument for a "%c" in it; a literal percent sign
// would have to be doubled.
int refuse(const char* text, char c = 0) {
    std::snprintf(fen_message, sizeof fen_message, text, c);
    return 0;
}

// Adds one hand letter (upper case white, lower case black; "-" adds
// nothing) to the hands. Returns 0 with fen_message set when it cannot be held.
int add_hand_letter(char letter, BoardField* f) {
    if (letter == '-') return 1;
    const int piece = piece_from_letter(letter);
    if (piece == FRAME || piece == WKING || piece == BKING)
        return refuse("no piece '%c' can be held", letter);
    // Hands are indexed 0 for white and 1 for black, the reverse of side_pieces.
    const int c = piece & 1 ? 0 : 1;
    if (f->hands[c][piece] >= MAX_HELD) {
        std::snprintf(fen_message, sizeof fen_message,
                      "more than %d pieces of one kind in hand", MAX_HELD);
        return 0;
    }
    f->hands[c][piece]++;
    return 1;
}

int hands_given_twice() { return refuse("the hands are given twice"); }

// Reads "[...]" hands; p is at the "[". Returns 0 with fen_message set when
// they cannot be read.
int parse_bracket_hands(const char** pp, BoardField* f) {
    if (f->has_hands) return hands_given_twice();
    const char* p = *pp + 1;
    // Set even for "[]", so that empty brackets clear the hands while a field without any leaves
    // them as they are.
    f->has_hands = 1;
    for (; *p != ']'; p++) {
        if (at_field_end(*p) || *p == ' ' || *p == '\t')
            return refuse("hands without a closing \"]\"");
        if (!add_hand_letter(*p, f)) return 0;
    }
    *pp = p;
    return 1;
}

// Reads the hands written as a ninth field after the eighth rank
// (".../RNBQKBNR/Pp", empty or "-" for none); p is at the slash. *pp ends on
// the last character of the field.
int parse_slash_hands(const char** pp, BoardField* f) {
    if (f->has_hands) return hands_given_twice();
    const char* p = *pp + 1;
    f->has_hands = 1;
    // Stopping at "[" hands a bracket part after the slash back to the caller's loop, where
    // parse_bracket_hands refuses it as given twice. The end position is one back because that
    // loop steps on by itself.
    for (; !at_field_end(*p) && *p != ' ' && *p != '\t' && *p != '['; p++)
        if (!add_hand_letter(*p, f)) return 0;
    *pp = p - 1;
    return 1;
}

// Parses the board field into f; *pp ends at the first blank or the end.
int parse_board_field(const char** pp, BoardField* f) {
    int rank_start = A8;
    int file = 0;
    int last = 0;  // square of the last piece placed, for "~"
    const char* p = *pp;
    for (; !at_field_end(*p) && *p != ' ' && *p != '\t'; p++) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            long n = 0;
            while (*p >= '0' && *p <= '9') {
                // Digits past this bound are read but not added, so n stays at most 9999 and a
                // long run of digits cannot overflow it.
                if (n < 1000) n = n * 10 + (*p - '0');
                p++;
            }
            // Back to the last digit, as the loop's own p++ moves past it.
            p--;
            for (long k = 0; k < n && file < 8; k++, file++)
                if (rank_start >= A1) f->b[rank_start + file] = EMPTY;
            if (n > 8) file = 8;
            last = 0;
        } else if (c == '/') {
            // The eighth rank has no rank below it, so a slash here opens the hands instead.
            if (rank_start == A1) {
                if (!parse_slash_hands(&p, f)) return 0;
            } else {
                rank_start -= 12;
                file = 0;
            }
            last = 0;
        } else if (c == '[') {
            if (!parse_bracket_hands(&p, f)) return 0;
            last = 0;
        } else if (c == '~') {
            // Counts only directly after a placed piece: a digit, a slash, a hand or another "~"
            // resets last to 0, and the mark is then ignored.
            if (last) f->promoted_on[last] = 1;
            last = 0;
        } else if (is_letter(c)) {
            // Each letter takes up a file, even one that names no piece, whose square stays FRAME.
            // Letters beyond file h are skipped without a refusal.
            last = 0;
            if (file < 8 && rank_start >= A1) {
                int piece = piece_from_letter(c);
                int s = rank_start + file;
                if (piece != FRAME) {
                    f->b[s] = piece;
                    last = s;
                }
                if (c == 'K') f->wk = s;
                if (c == 'k') f->bk = s;
            }
            file++;
        }
    }
    *pp = p;
    return 1;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') p++;
    return p;
}

const char* skip_field(const char* p) {
    while (!at_field_end(*p) && *p != ' ' && *p != '\t') p++;
    return p;
}

}  // namespace

// Points into a shared buffer that the next refusal overwrites.
const char* fen_refusal() { return fen_message; }

// On a refusal the position in the globals is untouched. The fields after the board are never
// refused: a missing side field means black to move, and a missing castling field leaves no
// rights. Nothing past the en passant field is read, so fifty keeps its value.
int read_fen(const char* text) {
    // Static, so calls must not overlap; it is therefore reset by hand each time.
    static BoardField f;
    std::memset(&f, 0, sizeof f);
    for (int s = 0; s < BOARD_SIZE; s++) f.b[s] = FRAME;
    f.wk = wking_loc;
    f.bk = bking_loc;

    const char* p = skip_blanks(text);
    if (!parse_board_field(&p, &f)) return 0;

    int count = 0, described = 0;
    // The run from a1 to h8 also crosses frame squares between ranks; the parser never fills
    // those, so they add to neither count.
    for (int s = A1; s <= H8; s++) {
        if (f.b[s] != FRAME) described++;
        if (f.b[s] != FRAME && f.b[s] != EMPTY) count++;
    }
    if (!described) return refuse("the board field names no square");
    if (count > MAX_PIECES) {
        std::snprintf(fen_message, sizeof fen_message,
                      "more than %d pieces", MAX_PIECES);
        return 0;
    }

    // From here on nothing can fail, so the globals may be overwritten.
    std::memcpy(board, f.b, sizeof board);
    wking_loc = f.wk;
    bking_loc = f.bk;
    if (f.has_hands) {
        std::memcpy(holding, f.hands, sizeof holding);
        white_hand_material = black_hand_material = 0;
    }
    white_castled = black_castled = 0;
    book_ply = 50;

    p = skip_blanks(p);
    white_to_move = (*p == 'w') ? 1 : 0;
    p = skip_field(p);

    // Castling rights are kept as unmoved kings and rooks: all six squares start as moved and each
    // letter clears a rook and its king. "Kq" leaves only a1 and h8 marked.
    moved[E1] = moved[H1] = moved[A1] = moved[E8] = moved[H8] = moved[A8] = 1;
    p = skip_blanks(p);
    for (; !at_field_end(*p) && *p != ' ' && *p != '\t'; p++) {
        switch (*p) {
            case 'K': moved[H1] = moved[E1] = 0; break;
            case 'Q': moved[A1] = moved[E1] = 0; break;
            case 'k': moved[H8] = moved[E8] = 0; break;
            case 'q': moved[A8] = moved[E8] = 0; break;
            default: break;
        }
    }

    p = skip_blanks(p);
    ep_square = 0;
    // Neighbouring ranks lie 12 apart, so "e3" gives 12 * 3 + 5 + 13 = 54; "-" or anything else
    // leaves 0, no such square.
    if (*p >= 'a' && *p <= 'h' && p[1] >= '1' && p[1] <= '8')
        ep_square = 12 * (p[1] - '0') + (p[0] - 'a' + 1) + 13;

    // Old marks must go before the rebuild, which would carry them over by square; the new ones
    // wait until after it, when each square has its piece number.
    std::memset(is_promoted, 0, sizeof is_promoted);
    rebuild_piece_list();
    for (int s = A1; s <= H8; s++)
        if (f.promoted_on[s] && squares[s]) is_promoted[squares[s]] = 1;
    compute_hash();
    return 1;
}

// Numbers the pieces afresh from a1 upwards, so the initial array gets 1 on a1, 9 on a2 and 32 on
// h8; numbers noted before the call no longer hold. Returns 0 when pieces above MAX_PIECES had to
// be taken off the board.
int rebuild_piece_list() {
    // The promoted marks are kept by piece number, which is about to change, so they are noted by
    // square while the old list still exists.
    int promoted_on[BOARD_SIZE] = {};
    for (int i = 1; i < PIECE_SLOTS; i++)
        if (pieces[i] > 0 && pieces[i] < BOARD_SIZE && is_promoted[i]) promoted_on[pieces[i]] = 1;

    material = 0;
    num_pieces = 0;
    std::memset(pieces, 0, sizeof pieces);
    std::memset(is_promoted, 0, sizeof is_promoted);
    std::memset(squares, 0, sizeof squares);
    side_pieces[WHITE] = side_pieces[BLACK] = 0;

    int ok = 1;
    for (int s = A1; s <= H8; s++) {
        int p = board[s];
        if (p == FRAME || p == EMPTY) continue;
        if (num_pieces == MAX_PIECES) {
            board[s] = EMPTY;  // cannot be numbered
            ok = 0;
            continue;
        }
        material += piece_value[p];
        num_pieces++;
        pieces[num_pieces] = s;
        side_pieces[p & 1] |= uint64_t{1} << num_pieces;
        squares[s] = num_pieces;
        is_promoted[num_pieces] = promoted_on[s];
    }
    return ok;
}

// Leaves the side to move, the king squares and the castled flags as they were, so a caller that
// needs other values sets them itself.
void clear_board() {
    for (int s = 0; s < BOARD_SIZE; s++) board[s] = FRAME;
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) board[square_of(f, r)] = EMPTY;
    ep_square = 0;
    std::memset(moved, 0, sizeof moved);
    std::memset(is_promoted, 0, sizeof is_promoted);
    std::memset(holding, 0, sizeof holding);
    num_pieces = 0;
    material = 0;
    white_hand_material = black_hand_material = 0;
    fifty = 0;
    rebuild_piece_list();
}

namespace {
// Indexed by piece code, with "." last for EMPTY.
const char PIECE_CHARS[] = " PpNnKkRrQqBb.";

// The board as eight rows of piece letters, rank 8 first.
void dump_board() {
    for (int r = 8; r >= 1; r--) {
        char row[9];
        for (int f = 1; f <= 8; f++) {
            int p = board[square_of(f, r)];
            row[f - 1] = p >= 0 && p <= EMPTY ? PIECE_CHARS[p] : '?';
        }
        row[8] = 0;
        std::printf("%s\n", row);
    }
}

// Returns 0 so that check_board can pass it on. With fatal it ends the program through std::exit,
// whose exit handlers still show output kept by hold_standard_output.
int board_failure(int fatal, const char* msg) {
    std::fputs(msg, stdout);
    if (fatal) {
        dump_board();
        std::exit(1);
    }
    return 0;
}
}  // namespace

// Returns 1 when the tables agree, else reports the first mismatch found. Both directions are
// walked, since a piece number pointing at a wrong square and a square pointing at a wrong number
// can each occur alone. The material sum is not tested.
int check_board(int fatal) {
    for (int i = 1; i <= num_pieces && i < PIECE_SLOTS; i++) {
        int s = pieces[i];
        if (s != 0 && squares[s] != i) return board_failure(fatal, "Piece->square->piece inconsistency\n");
        if (s != 0 && board[s] == EMPTY) return board_failure(fatal, "Board/Piece->square inconsistency\n");
        // Square 0 marks a number whose piece is off the board, so no square entry may lead back
        // from there.
        if (s == 0 && squares[0] != 0) return board_failure(fatal, "Zero-ed piece inconsistency\n");
    }
    for (int s = 0; s < BOARD_SIZE; s++) {
        int i = squares[s];
        if (board[s] == EMPTY || board[s] == FRAME) {
            if (i != 0) return board_failure(fatal, "Empty square has piece pointer\n");
        } else if (i == 0) {
            char msg[64];
            std::snprintf(msg, sizeof msg, "Filled square %d has no piece pointer\n", s);
            return board_failure(fatal, msg);
        }
        // The range test comes first, since a damaged number would otherwise index past the end of
        // pieces.
        if (i != 0 && (i >= PIECE_SLOTS || pieces[i] != s))
            return board_failure(fatal, "Square->piece->square inconsistency\n");
    }
    uint64_t sides[2] = {0, 0};
    // Walks all slots, not just the first num_pieces, so that a stray entry or bit beyond the
    // count shows up as well.
    for (int i = 1; i < PIECE_SLOTS; i++)
        if (pieces[i]) sides[board[pieces[i]] & 1] |= uint64_t{1} << i;
    if (sides[WHITE] != side_pieces[WHITE] || sides[BLACK] != side_pieces[BLACK])
        return board_failure(fatal, "Piece sets by colour inconsistency\n");
    return 1;
}
