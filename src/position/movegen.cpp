#include "position/movegen.h"

#include "position/board.h"
#include "position/holdings.h"

int captures;
int num_moves;
int kingcap;
int capture_found;

namespace {

// What a target square means to the mover.
enum : int8_t { T_BLOCKED = 0, T_EMPTY = 1, T_ENEMY = 2, T_KING = 3 };

struct TargetTables {
    int8_t kind[2][2][16];  // [suicide][mover is white][piece code]
};

constexpr TargetTables make_target_tables() {
    TargetTables t{};
    for (int su = 0; su < 2; su++)
        for (int w = 0; w < 2; w++)
            for (int c = 0; c < 16; c++) {
                int8_t k = T_BLOCKED;
                if (c == EMPTY) k = T_EMPTY;
                else if (c >= WPAWN && c <= BBISHOP && (c & 1) != w)
                    k = (!su && (c == WKING || c == BKING)) ? T_KING : T_ENEMY;
                t.kind[su][w][c] = k;
            }
    return t;
}
constexpr TargetTables TARGETS = make_target_tables();

// No piece writes more moves than a queen's 27; drops write at most 5 per square.
constexpr int MOST_PER_PIECE = 28;
constexpr int MOST_PER_SQUARE = 5;

Move* out;
const int8_t* kind;  // target kinds for the side to move
int suicide;

inline void put(int f, int t, int c, int promoted, int castled, int ep) {
    Move& m = out[num_moves++];
    m.from = f;
    m.target = t;
    m.captured = c;
    m.promoted = promoted;
    m.castled = castled;
    m.ep = ep;
}

// Knight and king steps and slide squares; returns 1 when a slide goes on.
inline int to_square(int f, int t) {
    const int c = board[t];
    switch (kind[c]) {
        case T_EMPTY:
            if (!captures) put(f, t, EMPTY, 0, 0, 0);
            return 1;
        case T_ENEMY:
            capture_found = 1;
            put(f, t, c, 0, 0, 0);
            return 0;
        case T_KING: kingcap = 1; return 0;
        default: return 0;
    }
}

inline void slide(int f, int d) {
    int t = f + d;
    while (to_square(f, t)) t += d;
}

void gen_knight(int f) {
    to_square(f, f - 25);
    to_square(f, f - 23);
    to_square(f, f - 14);
    to_square(f, f - 10);
    to_square(f, f + 10);
    to_square(f, f + 14);
    to_square(f, f + 23);
    to_square(f, f + 25);
}

void gen_bishop(int f) {
    slide(f, -13);
    slide(f, -11);
    slide(f, 11);
    slide(f, 13);
}

void gen_rook(int f) {
    slide(f, -12);
    slide(f, -1);
    slide(f, 1);
    slide(f, 12);
}

void gen_queen(int f) {
    slide(f, -13);
    slide(f, -12);
    slide(f, -11);
    slide(f, -1);
    slide(f, 1);
    slide(f, 11);
    slide(f, 12);
    slide(f, 13);
}

void gen_castling(int white) {
    if (captures || (suicide && !giveaway)) return;
    if (white) {
        if (moved[E1]) return;
        if (!moved[H1] && board[H1] == WROOK && board[F1] == EMPTY && board[G1] == EMPTY)
            put(E1, G1, EMPTY, 0, 1, 0);
        if (!moved[A1] && board[A1] == WROOK && board[B1] == EMPTY && board[C1] == EMPTY &&
            board[D1] == EMPTY)
            put(E1, C1, EMPTY, 0, 2, 0);
    } else {
        if (moved[E8]) return;
        if (!moved[H8] && board[H8] == BROOK && board[F8] == EMPTY && board[G8] == EMPTY)
            put(E8, G8, EMPTY, 0, 3, 0);
        if (!moved[A8] && board[A8] == BROOK && board[B8] == EMPTY && board[C8] == EMPTY &&
            board[D8] == EMPTY)
            put(E8, C8, EMPTY, 0, 4, 0);
    }
}

void gen_king(int f, int white) {
    to_square(f, f - 13);
    to_square(f, f - 12);
    to_square(f, f - 11);
    to_square(f, f - 1);
    to_square(f, f + 1);
    to_square(f, f + 11);
    to_square(f, f + 12);
    to_square(f, f + 13);
    if (f == (white ? E1 : E8)) gen_castling(white);
}

// A pawn move onto t other than en passant; first is the promotion queen
// when the pawn promotes, else 0.
inline void pawn_to(int f, int t, int first) {
    const int c = board[t];
    if (!first) {
        to_square(f, t);
        return;
    }
    if (kind[c] == T_KING) {
        kingcap = 1;
        return;
    }
    if (c != EMPTY) capture_found = 1;
    // Queen, rook, bishop, knight, and in suicide king: codes 9, 7, 11, 3, 5 for white.
    const int colour = first - WQUEEN;  // 0 white, 1 black
    put(f, t, c, WQUEEN + colour, 0, 0);
    put(f, t, c, WROOK + colour, 0, 0);
    put(f, t, c, WBISHOP + colour, 0, 0);
    put(f, t, c, WKNIGHT + colour, 0, 0);
    if (suicide) put(f, t, c, WKING + colour, 0, 0);
}

void gen_white_pawn(int f) {
    const int rank = rank_of[f];
    const int promo = rank == 7 ? WQUEEN : 0;
    if (board[f + 12] == EMPTY) {
        if (promo && variant != SUICIDE && variant != LOSERS) {
            pawn_to(f, f + 12, promo);
        } else if (!captures) {
            pawn_to(f, f + 12, promo);
            if (rank == 2 && board[f + 24] == EMPTY) put(f, f + 24, EMPTY, 0, 0, 0);
        }
    }
    if (kind[board[f + 13]] >= T_ENEMY) pawn_to(f, f + 13, promo);
    if (kind[board[f + 11]] >= T_ENEMY) pawn_to(f, f + 11, promo);
    if (ep_square) {
        // The square behind must hold the pawn that double-stepped; a set-up
        // can name an en-passant square without one.
        if (ep_square == f + 13 || ep_square == f + 11) {
            if (board[ep_square] == EMPTY && board[ep_square - 12] == BPAWN) {
                capture_found = 1;
                put(f, ep_square, BPAWN, 0, 0, 1);
            }
        }
    }
}

void gen_black_pawn(int f) {
    const int rank = rank_of[f];
    const int promo = rank == 2 ? BQUEEN : 0;
    if (board[f - 12] == EMPTY) {
        if (promo && variant != SUICIDE && variant != LOSERS) {
            pawn_to(f, f - 12, promo);
        } else if (!captures) {
            pawn_to(f, f - 12, promo);
            if (rank == 7 && board[f - 24] == EMPTY) put(f, f - 24, EMPTY, 0, 0, 0);
        }
    }
    if (kind[board[f - 13]] >= T_ENEMY) pawn_to(f, f - 13, promo);
    if (kind[board[f - 11]] >= T_ENEMY) pawn_to(f, f - 11, promo);
    if (ep_square) {
        if (ep_square == f - 13 || ep_square == f - 11) {
            if (board[ep_square] == EMPTY && board[ep_square + 12] == WPAWN) {
                capture_found = 1;
                put(f, ep_square, WPAWN, 0, 0, 1);
            }
        }
    }
}

void gen_board_moves() {
    const int white = white_to_move;
    int seen = 0;
    for (int n = 1; n < PIECE_SLOTS && seen < num_pieces; n++) {
        const int f = pieces[n];
        if (!f) continue;
        seen++;
        if (suicide) {
            if (capture_found != captures) return;
        } else if (kingcap) {
            return;
        }
        if (num_moves > MAX_MOVES - MOST_PER_PIECE) return;  // only absurd set-ups get here
        const int p = board[f];
        if ((p & 1) != white) continue;
        switch (p) {
            case WPAWN: gen_white_pawn(f); break;
            case BPAWN: gen_black_pawn(f); break;
            case WKNIGHT:
            case BKNIGHT: gen_knight(f); break;
            case WKING:
            case BKING: gen_king(f, white); break;
            case WROOK:
            case BROOK: gen_rook(f); break;
            case WQUEEN:
            case BQUEEN: gen_queen(f); break;
            case WBISHOP:
            case BBISHOP: gen_bishop(f); break;
            default: break;
        }
    }
}

void gen_drops() {
    const int c = white_to_move ? 0 : 1;
    const int* hand = holding[c];
    const int pawn = WPAWN + c, knight = WKNIGHT + c, bishop = WBISHOP + c, rook = WROOK + c,
              queen = WQUEEN + c;
    if (!hand[pawn] && !hand[knight] && !hand[bishop] && !hand[rook] && !hand[queen]) return;
    // A drop needs a free piece number.
    if (num_pieces >= MAX_PIECES) return;
    for (int t = A1; t <= H8; t++) {
        if (board[t] != EMPTY) continue;
        if (num_moves > MAX_MOVES - MOST_PER_SQUARE) return;
        const int r = rank_of[t];
        if (hand[pawn] && r != 1 && r != 8) put(0, t, EMPTY, pawn, 0, 0);
        if (hand[knight]) put(0, t, EMPTY, knight, 0, 0);
        if (hand[bishop]) put(0, t, EMPTY, bishop, 0, 0);
        if (hand[rook]) put(0, t, EMPTY, rook, 0, 0);
        if (hand[queen]) put(0, t, EMPTY, queen, 0, 0);
    }
}

}  // namespace

void gen_moves(Move* moves) {
    out = moves;
    kingcap = 0;
    suicide = variant == SUICIDE;
    if (suicide) {
        captures = 0;
        capture_found = 0;
    }
    kind = TARGETS.kind[suicide][white_to_move & 1];
    for (;;) {
        num_moves = 0;
        gen_board_moves();
        if ((variant == CRAZYHOUSE || variant == BUGHOUSE) && !captures && !kingcap) gen_drops();
        if (suicide && capture_found && !captures) {
            captures = 1;
            continue;
        }
        break;
    }
    kingcap = suicide ? 0 : kingcap;
}
