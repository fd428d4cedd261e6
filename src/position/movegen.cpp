#include "position/movegen.h"

#include <initializer_list>

#include "position/board.h"
#include "position/geometry.h"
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

// What a pass writes: every move, the captures and promotions alone, or the
// moves the second leaves out (quiet moves, castling; promotions by a push
// where captures are compulsory).
// STAGED_CAPTURES writes what CAPTURES does, for gen_captures (which never
// stops early).
enum Mode { ALL, CAPTURES, QUIETS, STAGED_CAPTURES };
constexpr bool writes_quiets(Mode mode) { return mode == ALL || mode == QUIETS; }

// The helpers below take the write position and return the new one.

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
template <Mode MODE>
inline Move* step(Move* m, Ctx& x, int f, int t) {
    const int c = board[t];
    switch (x.kind[c]) {
        case T_EMPTY: return writes_quiets(MODE) ? put(m, f, t, EMPTY, 0, 0, 0) : m;
        case T_ENEMY: x.capture_found = 1; return MODE != QUIETS ? put(m, f, t, c, 0, 0, 0) : m;
        case T_KING: x.kingcap = 1; return m;
        default: return m;
    }
}

template <Mode MODE>
inline Move* slide(Move* m, Ctx& x, int f, int d) {
    int t = f + d;
    int c = board[t];
    while (c == EMPTY) {
        if (writes_quiets(MODE)) m = put(m, f, t, EMPTY, 0, 0, 0);
        t += d;
        c = board[t];
    }
    switch (x.kind[c]) {
        case T_ENEMY: x.capture_found = 1; return MODE != QUIETS ? put(m, f, t, c, 0, 0, 0) : m;
        case T_KING: x.kingcap = 1; return m;
        default: return m;
    }
}

template <Mode MODE>
Move* gen_knight(Move* m, Ctx& x, int f) {
    m = step<MODE>(m, x, f, f - 25);
    m = step<MODE>(m, x, f, f - 23);
    m = step<MODE>(m, x, f, f - 14);
    m = step<MODE>(m, x, f, f - 10);
    m = step<MODE>(m, x, f, f + 10);
    m = step<MODE>(m, x, f, f + 14);
    m = step<MODE>(m, x, f, f + 23);
    return step<MODE>(m, x, f, f + 25);
}

template <Mode MODE>
Move* gen_bishop(Move* m, Ctx& x, int f) {
    m = slide<MODE>(m, x, f, -13);
    m = slide<MODE>(m, x, f, -11);
    m = slide<MODE>(m, x, f, 11);
    return slide<MODE>(m, x, f, 13);
}

template <Mode MODE>
Move* gen_rook(Move* m, Ctx& x, int f) {
    m = slide<MODE>(m, x, f, -12);
    m = slide<MODE>(m, x, f, -1);
    m = slide<MODE>(m, x, f, 1);
    return slide<MODE>(m, x, f, 12);
}

template <Mode MODE>
Move* gen_queen(Move* m, Ctx& x, int f) {
    m = slide<MODE>(m, x, f, -13);
    m = slide<MODE>(m, x, f, -12);
    m = slide<MODE>(m, x, f, -11);
    m = slide<MODE>(m, x, f, -1);
    m = slide<MODE>(m, x, f, 1);
    m = slide<MODE>(m, x, f, 11);
    m = slide<MODE>(m, x, f, 12);
    return slide<MODE>(m, x, f, 13);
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

template <Mode MODE>
Move* gen_king(Move* m, Ctx& x, int f, int white) {
    m = step<MODE>(m, x, f, f - 13);
    m = step<MODE>(m, x, f, f - 12);
    m = step<MODE>(m, x, f, f - 11);
    m = step<MODE>(m, x, f, f - 1);
    m = step<MODE>(m, x, f, f + 1);
    m = step<MODE>(m, x, f, f + 11);
    m = step<MODE>(m, x, f, f + 12);
    m = step<MODE>(m, x, f, f + 13);
    if (writes_quiets(MODE) && f == (white ? E1 : E8)) m = gen_castling(m, white);
    return m;
}

// A pawn move onto t other than en passant; queen is the promotion queen
// when the pawn promotes, else 0.
template <Mode MODE>
inline Move* pawn_to(Move* m, Ctx& x, int f, int t, int queen) {
    if (!queen) return step<MODE>(m, x, f, t);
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
template <Mode MODE, int UP>
Move* gen_pawn(Move* m, Ctx& x, int f) {
    constexpr int white = UP > 0;
    const int rank = rank_of[f];
    const int queen = rank == (white ? 7 : 2) ? (white ? WQUEEN : BQUEEN) : 0;
    if (board[f + UP] == EMPTY) {
        if (queen && !rules().captures_compulsory) {
            if (MODE != QUIETS) m = pawn_to<MODE>(m, x, f, f + UP, queen);
        } else if (writes_quiets(MODE)) {
            m = pawn_to<MODE>(m, x, f, f + UP, queen);
            if (rank == (white ? 2 : 7) && board[f + 2 * UP] == EMPTY) m = put(m, f, f + 2 * UP, EMPTY, 0, 0, 0);
        }
    }
    // +13 then +11 for white, -13 then -11 for black.
    constexpr int first = white ? 13 : -13, second = white ? 11 : -11;
    if (MODE == QUIETS) {
        // Only noted, for suicide's compulsory captures.
        const int ep = ep_square;
        if (x.kind[board[f + first]] >= T_ENEMY || x.kind[board[f + second]] >= T_ENEMY ||
            (ep && (ep == f + first || ep == f + second)))
            x.capture_found = 1;
        return m;
    }
    if (x.kind[board[f + first]] >= T_ENEMY) m = pawn_to<MODE>(m, x, f, f + first, queen);
    if (x.kind[board[f + second]] >= T_ENEMY) m = pawn_to<MODE>(m, x, f, f + second, queen);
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
template <Mode MODE>
Move* gen_board_moves(Move* m, Ctx& x, const Move* list_start, uint64_t& rest) {
    const int white = white_to_move;
    uint64_t own = rest;  // a local, so that the loop keeps it in a register
    for (; own; own &= own - 1) {
        const int f = pieces[__builtin_ctzll(own)];
        const int p = board[f];
        if (suicide) {
            if ((MODE == ALL || MODE == CAPTURES) && x.capture_found != captures) break;
        } else if (x.kingcap) {
            break;
        }
        if (m - list_start > MAX_MOVES - MOST_PER_PIECE) break;  // only absurd set-ups get here
        switch (p) {
            case WPAWN: m = gen_pawn<MODE, 12>(m, x, f); break;
            case BPAWN: m = gen_pawn<MODE, -12>(m, x, f); break;
            case WKNIGHT:
            case BKNIGHT: m = gen_knight<MODE>(m, x, f); break;
            case WKING:
            case BKING: m = gen_king<MODE>(m, x, f, white); break;
            case WROOK:
            case BROOK: m = gen_rook<MODE>(m, x, f); break;
            case WQUEEN:
            case BQUEEN: m = gen_queen<MODE>(m, x, f); break;
            case WBISHOP:
            case BBISHOP: m = gen_bishop<MODE>(m, x, f); break;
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
    Move* m = captures ? gen_board_moves<CAPTURES>(moves, x, moves, own) : gen_board_moves<ALL>(moves, x, moves, own);
    if (suicide && x.capture_found && !captures) {
        // Captures are compulsory: the pieces done so far keep their captures
        // (in the order a captures-only pass writes them) and the rest
        // generate captures alone, instead of a second pass over all.
        captures = 1;
        m = gen_board_moves<CAPTURES>(keep_captures(moves, m), x, moves, own);
    }
    kingcap = x.kingcap;
    capture_found = x.capture_found;
    if (drops && !captures && !kingcap) m = gen_drops(m, moves);
    num_moves = static_cast<int>(m - moves);
}

int gen_captures(Move* list, int start) {
    kingcap = 0;
    suicide = !rules().royal_king;
    Ctx x = {TARGETS.kind[suicide][white_to_move & 1], 0, 0};
    uint64_t own = side_pieces[white_to_move & 1];
    Move* m = gen_board_moves<STAGED_CAPTURES>(list + start, x, list, own);
    kingcap = x.kingcap;
    capture_found = x.capture_found;
    return static_cast<int>(m - list);
}

int gen_quiets(Move* list, int start) {
    kingcap = 0;
    suicide = !rules().royal_king;
    Ctx x = {TARGETS.kind[suicide][white_to_move & 1], 0, 0};
    uint64_t own = side_pieces[white_to_move & 1];
    Move* m = gen_board_moves<QUIETS>(list + start, x, list, own);
    if (suicide && x.capture_found) m = list + start;  // captures are compulsory
    kingcap = x.kingcap;
    capture_found = x.capture_found;
    if (rules().drops && !kingcap && !(suicide && capture_found)) m = gen_drops(m, list);
    return static_cast<int>(m - list);
}

namespace {

// Whether every square strictly between f and t (on one line, d the step)
// is empty.
inline bool path_clear(int f, int t, int d) {
    for (int s = f + d; s != t; s += d)
        if (board[s] != EMPTY) return false;
    return true;
}

// The castling gen_castling writes for the king on f going to t (1..4), or 0.
inline int castling_of(int f, int t) {
    if (!rule_set().castling) return 0;
    if (f == E1 && white_to_move) {
        if (moved[E1]) return 0;
        if (t == G1 && !moved[H1] && board[H1] == WROOK && board[F1] == EMPTY && board[G1] == EMPTY) return 1;
        if (t == C1 && !moved[A1] && board[A1] == WROOK && board[B1] == EMPTY && board[C1] == EMPTY &&
            board[D1] == EMPTY)
            return 2;
    } else if (f == E8 && !white_to_move) {
        if (moved[E8]) return 0;
        if (t == G8 && !moved[H8] && board[H8] == BROOK && board[F8] == EMPTY && board[G8] == EMPTY) return 3;
        if (t == C8 && !moved[A8] && board[A8] == BROOK && board[B8] == EMPTY && board[C8] == EMPTY &&
            board[D8] == EMPTY)
            return 4;
    }
    return 0;
}

// Rule sets without a royal king: the move looked up in the full list.
bool in_move_list(Move& m) {
    Move list[MAX_MOVES];
    const int saved = captures;
    captures = 0;
    gen_moves(list);
    captures = saved;
    for (int i = 0; i < num_moves; i++)
        if (same_move(list[i], m)) {
            m = list[i];
            return true;
        }
    return false;
}

}  // namespace

bool pseudo_legal(Move& m) {
    const int f = m.from, t = m.target, q = m.promoted;
    if (t < A1 || t > H8 || board[t] == FRAME || f == t || q < 0 || q >= EMPTY) return false;
    if (!rules().royal_king) return in_move_list(m);
    const int white = white_to_move & 1;
    m.castled = 0;
    m.ep = 0;
    m.captured = board[t];
    if (f == 0) {
        // A drop: a held piece of the mover on an empty square, a pawn not on
        // the first or last rank, and a free piece number.
        if (!rules().drops || board[t] != EMPTY || num_pieces >= MAX_PIECES) return false;
        if (q == FRAME || (q & 1) != white || q == WKING || q == BKING) return false;
        if (holding[white ? 0 : 1][q] <= 0) return false;
        return (q != WPAWN && q != BPAWN) || (t >= A2 && t <= H7);
    }
    if (f < A1 || f > H8) return false;
    const int p = board[f];
    if (p == EMPTY || p == FRAME || (p & 1) != white) return false;
    const int kind = TARGETS.kind[0][white][board[t]];
    if (kind != T_EMPTY && kind != T_ENEMY) return false;  // own piece or the enemy king
    const int d = t - f;
    if (p == WPAWN || p == BPAWN) {
        const int up = white ? 12 : -12;
        // Onto the last rank a pawn promotes, to a queen, rook, bishop or knight of its colour.
        if (rank_of[t] == (white ? 8 : 1)) {
            const int own = white ? 0 : 1;
            if (q != WQUEEN + own && q != WROOK + own && q != WBISHOP + own && q != WKNIGHT + own) return false;
        } else if (q) {
            return false;
        }
        if (d == up) return kind == T_EMPTY;
        if (d == 2 * up)
            return kind == T_EMPTY && rank_of[f] == (white ? 2 : 7) && board[f + up] == EMPTY;
        if (d != up + 1 && d != up - 1) return false;
        if (kind == T_ENEMY) return true;
        const int enemy = white ? BPAWN : WPAWN;
        if (t != ep_square || board[t - up] != enemy) return false;
        m.captured = enemy;
        m.ep = 1;
        return true;
    }
    if (q) return false;
    const int line = LINE_TO.v[f][t];
    switch (p) {
    case WKNIGHT:
    case BKNIGHT:
        for (int o : KNIGHT_OFFSETS)
            if (d == o) return true;
        return false;
    case WKING:
    case BKING:
        for (int o : KING_OFFSETS)
            if (d == o) return true;
        m.castled = kind == T_EMPTY ? castling_of(f, t) : 0;
        return m.castled != 0;
    case WROOK:
    case BROOK:
        return line > FIRST_STRAIGHT_LINE && path_clear(f, t, LINE_DIRS[line - 1]);
    case WBISHOP:
    case BBISHOP:
        return line && line <= FIRST_STRAIGHT_LINE && path_clear(f, t, LINE_DIRS[line - 1]);
    case WQUEEN:
    case BQUEEN:
        return line && f != t && path_clear(f, t, LINE_DIRS[line - 1]);
    default:
        return false;
    }
}

int move_code(const Move& m) {
    auto sq64 = [](int s) { return (rank_of[s] - 1) * 8 + file_of[s] - 1; };
    if (m.from == 0) return 0x8000 | m.promoted << 6 | sq64(m.target);
    // Promotion pieces by kind: (code + 1) / 2 is the same for both colours.
    return sq64(m.from) | sq64(m.target) << 6 | (m.promoted ? (m.promoted + 1) / 2 : 0) << 12;
}

Move code_move(int code) {
    auto square = [](int q) { return square_of(q % 8 + 1, q / 8 + 1); };
    Move m = {0, square(code & 63), EMPTY, 0, 0, 0};
    if (code & 0x8000) {
        m.promoted = code >> 6 & 15;
        return m;
    }
    m.from = square(code & 63);
    m.target = square(code >> 6 & 63);
    const int kind = code >> 12 & 7;
    m.promoted = kind ? 2 * kind - 1 + (white_to_move ? 0 : 1) : 0;
    return m;
}
