#include "position/movegen.h"

#include <initializer_list>

#include "position/board.h"
#include "position/holdings.h"
#include "position/variants.h"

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

int suicide;

// The state of one generation pass, kept in a local so that it stays in
// registers: stores through the move pointer could alias the globals.
struct Ctx {
    const int8_t* kind;  // target kinds for the side to move
    int kingcap;
    int capture_found;
};

// The helpers below take the write position and return the new one; QUIET
// is set when quiet moves are wanted (captures == 0).

inline Move* put(Move* m, int f, int t, int c, int promoted, int castled, int ep) {
    m->from = f;
    m->target = t;
    m->captured = c;
    m->promoted = promoted;
    m->castled = castled;
    m->ep = ep;
    return m + 1;
}

// Knight and king steps.
template <bool QUIET>
inline Move* step(Move* m, Ctx& x, int f, int t) {
    const int c = board[t];
    switch (x.kind[c]) {
        case T_EMPTY: return QUIET ? put(m, f, t, EMPTY, 0, 0, 0) : m;
        case T_ENEMY: x.capture_found = 1; return put(m, f, t, c, 0, 0, 0);
        case T_KING: x.kingcap = 1; return m;
        default: return m;
    }
}

template <bool QUIET>
inline Move* slide(Move* m, Ctx& x, int f, int d) {
    int t = f + d;
    int c = board[t];
    while (c == EMPTY) {
        if (QUIET) m = put(m, f, t, EMPTY, 0, 0, 0);
        t += d;
        c = board[t];
    }
    switch (x.kind[c]) {
        case T_ENEMY: x.capture_found = 1; return put(m, f, t, c, 0, 0, 0);
        case T_KING: x.kingcap = 1; return m;
        default: return m;
    }
}

template <bool QUIET>
Move* gen_knight(Move* m, Ctx& x, int f) {
    m = step<QUIET>(m, x, f, f - 25);
    m = step<QUIET>(m, x, f, f - 23);
    m = step<QUIET>(m, x, f, f - 14);
    m = step<QUIET>(m, x, f, f - 10);
    m = step<QUIET>(m, x, f, f + 10);
    m = step<QUIET>(m, x, f, f + 14);
    m = step<QUIET>(m, x, f, f + 23);
    return step<QUIET>(m, x, f, f + 25);
}

template <bool QUIET>
Move* gen_bishop(Move* m, Ctx& x, int f) {
    m = slide<QUIET>(m, x, f, -13);
    m = slide<QUIET>(m, x, f, -11);
    m = slide<QUIET>(m, x, f, 11);
    return slide<QUIET>(m, x, f, 13);
}

template <bool QUIET>
Move* gen_rook(Move* m, Ctx& x, int f) {
    m = slide<QUIET>(m, x, f, -12);
    m = slide<QUIET>(m, x, f, -1);
    m = slide<QUIET>(m, x, f, 1);
    return slide<QUIET>(m, x, f, 12);
}

template <bool QUIET>
Move* gen_queen(Move* m, Ctx& x, int f) {
    m = slide<QUIET>(m, x, f, -13);
    m = slide<QUIET>(m, x, f, -12);
    m = slide<QUIET>(m, x, f, -11);
    m = slide<QUIET>(m, x, f, -1);
    m = slide<QUIET>(m, x, f, 1);
    m = slide<QUIET>(m, x, f, 11);
    m = slide<QUIET>(m, x, f, 12);
    return slide<QUIET>(m, x, f, 13);
}

Move* gen_castling(Move* m, int white) {
    if (!rule_set().castling) return m;
    if (white) {
        if (moved[E1]) return m;
        if (!moved[H1] && board[H1] == WROOK && board[F1] == EMPTY && board[G1] == EMPTY)
            m = put(m, E1, G1, EMPTY, 0, 1, 0);
        if (!moved[A1] && board[A1] == WROOK && board[B1] == EMPTY && board[C1] == EMPTY &&
            board[D1] == EMPTY)
            m = put(m, E1, C1, EMPTY, 0, 2, 0);
    } else {
        if (moved[E8]) return m;
        if (!moved[H8] && board[H8] == BROOK && board[F8] == EMPTY && board[G8] == EMPTY)
            m = put(m, E8, G8, EMPTY, 0, 3, 0);
        if (!moved[A8] && board[A8] == BROOK && board[B8] == EMPTY && board[C8] == EMPTY &&
            board[D8] == EMPTY)
            m = put(m, E8, C8, EMPTY, 0, 4, 0);
    }
    return m;
}

template <bool QUIET>
Move* gen_king(Move* m, Ctx& x, int f, int white) {
    m = step<QUIET>(m, x, f, f - 13);
    m = step<QUIET>(m, x, f, f - 12);
    m = step<QUIET>(m, x, f, f - 11);
    m = step<QUIET>(m, x, f, f - 1);
    m = step<QUIET>(m, x, f, f + 1);
    m = step<QUIET>(m, x, f, f + 11);
    m = step<QUIET>(m, x, f, f + 12);
    m = step<QUIET>(m, x, f, f + 13);
    if (QUIET && f == (white ? E1 : E8)) m = gen_castling(m, white);
    return m;
}

// A pawn move onto t other than en passant; queen is the promotion queen
// when the pawn promotes, else 0.
template <bool QUIET>
inline Move* pawn_to(Move* m, Ctx& x, int f, int t, int queen) {
    if (!queen) return step<QUIET>(m, x, f, t);
    const int c = board[t];
    if (x.kind[c] == T_KING) {
        x.kingcap = 1;
        return m;
    }
    if (c != EMPTY) x.capture_found = 1;
    // Queen, rook, bishop, knight, and in suicide king.
    const int colour = queen - WQUEEN;  // 0 white, 1 black
    m = put(m, f, t, c, WQUEEN + colour, 0, 0);
    m = put(m, f, t, c, WROOK + colour, 0, 0);
    m = put(m, f, t, c, WBISHOP + colour, 0, 0);
    m = put(m, f, t, c, WKNIGHT + colour, 0, 0);
    if (suicide) m = put(m, f, t, c, WKING + colour, 0, 0);
    return m;
}

// Pawns of either colour: up is +12 for white, -12 for black.
template <bool QUIET, int UP>
Move* gen_pawn(Move* m, Ctx& x, int f) {
    constexpr int white = UP > 0;
    const int rank = rank_of[f];
    const int queen = rank == (white ? 7 : 2) ? (white ? WQUEEN : BQUEEN) : 0;
    if (board[f + UP] == EMPTY) {
        if (queen && !rules().captures_compulsory) {
            m = pawn_to<QUIET>(m, x, f, f + UP, queen);
        } else if (QUIET) {
            m = pawn_to<QUIET>(m, x, f, f + UP, queen);
            if (rank == (white ? 2 : 7) && board[f + 2 * UP] == EMPTY) m = put(m, f, f + 2 * UP, EMPTY, 0, 0, 0);
        }
    }
    // +13 then +11 for white, -13 then -11 for black.
    constexpr int first = white ? 13 : -13, second = white ? 11 : -11;
    if (x.kind[board[f + first]] >= T_ENEMY) m = pawn_to<QUIET>(m, x, f, f + first, queen);
    if (x.kind[board[f + second]] >= T_ENEMY) m = pawn_to<QUIET>(m, x, f, f + second, queen);
    const int ep = ep_square;
    if (ep && (ep == f + first || ep == f + second)) {
        // The square behind must hold the pawn that double-stepped; a set-up
        // can name an en-passant square without one.
        const int enemy = white ? BPAWN : WPAWN;
        if (board[ep] == EMPTY && board[ep - UP] == enemy) {
            x.capture_found = 1;
            m = put(m, f, ep, enemy, 0, 0, 1);
        }
    }
    return m;
}

// The pieces of rest in turn; rest is left holding those not generated
// when the pass stops early.
template <bool QUIET>
Move* gen_board_moves(Move* m, Ctx& x, const Move* list_start, uint64_t& rest) {
    const int white = white_to_move;
    uint64_t own = rest;  // a local, so that the loop keeps it in a register
    for (; own; own &= own - 1) {
        const int f = pieces[__builtin_ctzll(own)];
        const int p = board[f];
        if (suicide) {
            if (x.capture_found != captures) break;
        } else if (x.kingcap) {
            break;
        }
        if (m - list_start > MAX_MOVES - MOST_PER_PIECE) break;  // only absurd set-ups get here
        switch (p) {
            case WPAWN: m = gen_pawn<QUIET, 12>(m, x, f); break;
            case BPAWN: m = gen_pawn<QUIET, -12>(m, x, f); break;
            case WKNIGHT:
            case BKNIGHT: m = gen_knight<QUIET>(m, x, f); break;
            case WKING:
            case BKING: m = gen_king<QUIET>(m, x, f, white); break;
            case WROOK:
            case BROOK: m = gen_rook<QUIET>(m, x, f); break;
            case WQUEEN:
            case BQUEEN: m = gen_queen<QUIET>(m, x, f); break;
            case WBISHOP:
            case BBISHOP: m = gen_bishop<QUIET>(m, x, f); break;
            default: break;
        }
    }
    rest = own;
    return m;
}

Move* gen_drops(Move* m, const Move* list_start) {
    const int c = white_to_move ? 0 : 1;
    const int* hand = holding[c];
    // Held kinds in drop order: pawn first, then knight, bishop, rook, queen.
    int kinds[5], k = 0;
    const int pawn = hand[WPAWN + c] > 0 ? WPAWN + c : 0;
    for (int p : {WKNIGHT, WBISHOP, WROOK, WQUEEN})
        if (hand[p + c] > 0) kinds[k++] = p + c;
    if (!pawn && !k) return m;
    // A drop needs a free piece number.
    if (num_pieces >= MAX_PIECES) return m;
    for (int t = A1; t <= H8; t++) {
        if (board[t] != EMPTY) continue;
        if (m - list_start > MAX_MOVES - MOST_PER_SQUARE) return m;
        if (pawn && t >= A2 && t <= H7) m = put(m, 0, t, EMPTY, pawn, 0, 0);
        for (int j = 0; j < k; j++) m = put(m, 0, t, EMPTY, kinds[j], 0, 0);
    }
    return m;
}

// Drops the quiet moves of [list, end) and returns the new end; the
// captures keep their order.
Move* keep_captures(Move* list, const Move* end) {
    Move* m = list;
    for (const Move* p = list; p < end; p++)
        if (p->captured != EMPTY) *m++ = *p;
    return m;
}

}  // namespace

void gen_moves(Move* moves) {
    kingcap = 0;
    suicide = !rules().royal_king;
    if (suicide) {
        captures = 0;
        capture_found = 0;
    }
    const int drops = rules().drops;
    Ctx x = {TARGETS.kind[suicide][white_to_move & 1], kingcap, capture_found};
    uint64_t own = side_pieces[white_to_move & 1];
    Move* m = captures ? gen_board_moves<false>(moves, x, moves, own) : gen_board_moves<true>(moves, x, moves, own);
    if (suicide && x.capture_found && !captures) {
        // Captures are compulsory: the pieces done so far keep their captures
        // (in the order a captures-only pass writes them) and the rest
        // generate captures alone, instead of a second pass over all.
        captures = 1;
        m = gen_board_moves<false>(keep_captures(moves, m), x, moves, own);
    }
    kingcap = x.kingcap;
    capture_found = x.capture_found;
    if (drops && !captures && !kingcap) m = gen_drops(m, moves);
    num_moves = static_cast<int>(m - moves);
}
