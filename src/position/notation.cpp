/*
 * Writes moves as coordinate text or SAN and finds the legal move that a typed line names. The
 * coordinate writer reads only the move's own fields, so the matcher can run it over a generated
 * list and compare texts. The SAN writer and the matcher test legality by making a move on the
 * global board and taking it back, so the position changes during a call and is restored before
 * the return. Both depend on the generator's global mode and count, which one helper sets, reads
 * and puts back.
 */
#include "position/notation.h"

#include <cstdio>

#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"

namespace {

// Indexed by piece code, FRAME (0) to EMPTY (13); black pieces are lower case here, so a dropped
// black knight (code 4) starts with 'n'.
const char COORD_LETTER[] = "FPpNnKkRrQqBbE";
const char SAN_LETTER[] = "FPPNNKKRRQQBBE";

// Squares and piece codes of a move that may not come from the generator.
int safe_square(int sq) { return sq >= 0 && sq < BOARD_SIZE ? sq : 0; }
// Keeps the index inside the 14-entry letter tables; a code out of range shows as 'E'.
int safe_piece(int p) { return p >= FRAME && p <= EMPTY ? p : EMPTY; }

char file_char(int sq) { return static_cast<char>('a' + file_of[safe_square(sq)] - 1); }
int rank_num(int sq) { return rank_of[safe_square(sq)]; }

int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Generates all moves (or captures only) of the side to move, leaving the
// generator's mode as it was.
int generate(Move* list, int captures_only) {
    int saved = captures;
    captures = captures_only;
    gen_moves(list);
    captures = saved;
    // num_moves is overwritten by the next generation, so callers keep this return value in a
    // local.
    return num_moves;
}

// Is move i of the list legal? (made and taken back)
int legal_in_list(const Move* list, int i, int was_in_check) {
    make_move(list, i);
    int ok = check_legal(list, i, was_in_check);
    unmake_move(list, i);
    return ok;
}

int is_pawn(int p) { return p == WPAWN || p == BPAWN; }

}  // namespace

// The loop stops at the end of a or at the first difference, which includes b ending early: "e2e4"
// against "e2e4q" gives 0 - 'q' = -113.
int compare_nocase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && fold(*x) == fold(*y)) x++, y++;
    return fold(*x) - fold(*y);
}

void move_to_coord(char* buffer, const Move& m) {
    if (m.from == 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "%c@%c%d", COORD_LETTER[safe_piece(m.promoted)],
                      file_char(m.target), rank_num(m.target));
        return;
    }
    const char* promo = "";
    switch (m.promoted) {
        case 0: break;
        case WKNIGHT: case BKNIGHT: promo = "n"; break;
        case WROOK: case BROOK: promo = "r"; break;
        case WBISHOP: case BBISHOP: promo = "b"; break;
        case WKING: case BKING: promo = "k"; break;
        // Takes both queens and any other nonzero code not listed above.
        default: promo = "q"; break;
    }
    std::snprintf(buffer, MOVE_TEXT_SIZE, "%c%d%c%d%s", file_char(m.from), rank_num(m.from),
                  file_char(m.target), rank_num(m.target), promo);
}

void move_to_san(char* buffer, const Move& m) {
    // Only a move the generator produces here is made: anything else cannot
    // be played safely and is illegal anyway.
    Move list[MAX_MOVES];
    // The move and then a reply to it are made on top of the current ply, so two further plies
    // have to fit on the stack.
    if (ply > MAX_PLY - 3) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    const int count = generate(list, 0);
    int index = -1;
    for (int i = 0; i < count; i++)
        if (list[i].from == m.from && list[i].target == m.target && list[i].promoted == m.promoted) {
            index = i;
            break;
        }
    if (index < 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    // The match used only from, target and promotion; castled and ep are read from the generator's
    // entry, not from the caller's move.
    const Move& mv = list[index];
    const int was_in_check = in_check();
    const int f2 = file_char(mv.target), r2 = rank_num(mv.target);
    // Read while the move is still unmade. An en-passant target is empty, which is why the pawn
    // branch tests ep as well.
    const int capture = board[mv.target] != EMPTY;
    char text[MOVE_TEXT_SIZE - 4];  // room for the suffix

    if (mv.from == 0) {
        std::snprintf(text, sizeof text, "%c@%c%d", SAN_LETTER[safe_piece(mv.promoted)], f2, r2);
    } else if (is_pawn(board[mv.from])) {
        char promo[3] = "";
        if (mv.promoted) {
            promo[0] = '=';
            promo[1] = SAN_LETTER[safe_piece(mv.promoted)];
        }
        if (!capture && !mv.ep) std::snprintf(text, sizeof text, "%c%d%s", f2, r2, promo);
        else std::snprintf(text, sizeof text, "%cx%c%d%s", file_char(mv.from), f2, r2, promo);
    } else if (mv.castled == 1 || mv.castled == 3) {
        std::snprintf(text, sizeof text, "O-O");
    } else if (mv.castled == 2 || mv.castled == 4) {
        std::snprintf(text, sizeof text, "O-O-O");
    } else {
        const int piece = board[mv.from];
        const char letter = SAN_LETTER[safe_piece(piece)];
        const char* x = capture ? "x" : "";
        int other = -1;
        // Looks for another piece of the same code with a legal move to the same square; a rival
        // whose move is illegal needs no distinction, and drops are passed over.
        for (int i = 0; i < count; i++) {
            const Move& o = list[i];
            if (o.target != mv.target || o.from == mv.from || o.from == 0 || board[o.from] != piece)
                continue;
            if (legal_in_list(list, i, was_in_check)) {
                other = i;
                break;
            }
        }
        // With a rival on another file the file is written (Nbd2 for knights on b1 and f1), with
        // one on the same file the rank (R1a3 for rooks on a1 and a5).
        if (other < 0)
            std::snprintf(text, sizeof text, "%c%s%c%d", letter, x, f2, r2);
        else if (file_of[list[other].from] == file_of[mv.from])
            std::snprintf(text, sizeof text, "%c%d%s%c%d", letter, rank_num(mv.from), x, f2, r2);
        else
            std::snprintf(text, sizeof text, "%c%c%s%c%d", letter, file_char(mv.from), x, f2, r2);
    }

    make_move(list, index);
    if (!check_legal(list, index, was_in_check)) {
        unmake_move(list, index);
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    const char* suffix = "";
    if (in_check()) {
        Move replies[MAX_MOVES];
        const int n = generate(replies, 0);
        // Mate is assumed until one legal reply is found.
        suffix = "#";
        for (int i = 0; i < n; i++)
            if (legal_in_list(replies, i, 1)) {
                suffix = "+";
                break;
            }
    }
    unmake_move(list, index);
    std::snprintf(buffer, MOVE_TEXT_SIZE, "%s%s", text, suffix);
}

// Each character is tested before the next is read, so a short line stops at its terminator. Text
// after the fourth character is ignored, which lets "e7e8q" through; "O-O" fails at '-'.
int is_move_text(const char* l) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(l[0])) return 0;
    if (!digit(l[1]) && l[1] != '@') return 0;
    return letter(l[2]) && digit(l[3]);
}

int match_move_text(const char* line, Move* out) {
    Move list[MAX_MOVES];
    int count = 0;
    int have_list = 0;
    if (variant == LOSERS) {
        count = generate(list, 1);
        // One legal capture is enough to keep the capture list; otherwise the full list replaces
        // it below.
        for (int i = 0; i < count && !have_list; i++)
            if (legal_in_list(list, i, 1)) have_list = 1;
    }
    if (!have_list) count = generate(list, 0);

    int found = 0;
    for (int i = 0; i < count; i++) {
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, list[i]);
        // The text is compared first, so only moves that match it are made on the board.
        if (compare_nocase(text, line) != 0) continue;
        if (legal_in_list(list, i, 1)) {
            *out = list[i];
            found = 1;
        }
    }
    return found;
}
