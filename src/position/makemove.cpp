/*
 * Applies and reverses moves on the global position and decides whether a move leaves the mover's
 * king attacked. make_move stores in undo_stack[ply] what the move itself does not tell;
 * unmake_move reads that record back, so it needs the same list entry and must run in reverse
 * order of the makes. Board, piece numbers, colour sets, material and keys have to change together
 * in both. check_legal judges a move once it is on the board, and the list functions at the end
 * build on it.
 */
#include "position/makemove.h"

#include "position/attacks.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/geometry.h"
#include "position/holdings.h"
#include "position/movegen.h"
#include "position/variants.h"
#include "position/zobrist.h"

namespace {

// The lowest free piece number; the caller makes sure there is one (1..61).
inline int lowest_free_number() {
    // With 1, 2 and 4 in use the lowest clear bit is 3; bit 0 is masked out because number 0 means
    // no piece.
    return __builtin_ctzll(~live_piece_mask() & ~uint64_t{1});
}

inline uint64_t number_bit(int n) { return uint64_t{1} << n; }

// Rook squares of a castling move, by its castled code 1..4.
constexpr int rook_corner[5] = {0, H1, A1, H8, A8};
constexpr int rook_dest[5] = {0, F1, D1, F8, D8};

// Moves the castling rook from one square to the other; step is +1 when
// castling is made and -1 when it is taken back.
inline void shift_castling_rook(int rook, int from, int to, int step) {
    board[from] = EMPTY;
    board[to] = rook;
    hash ^= zobrist[rook][to] ^ zobrist[rook][from];
    moved[from] += step;
    moved[to] += step;
    const int rn = squares[from];
    squares[from] = 0;
    squares[to] = rn;
    pieces[rn] = to;
}

// After a move by the side not to move: does the line from the king k
// through the emptied square s now let an enemy slider attack it.
inline int exposed_through(int k, int s, int mover_white) {
    const int line = LINE_TO.v[k][s];
    if (!line) return 0;
    const int d = LINE_DIRS[line - 1];
    // The walk starts next to the king and stops at the first piece, before or beyond s, or at the
    // frame, which matches no slider.
    int q = k + d;
    while (board[q] == EMPTY) q += d;
    const int p = board[q];
    const int orth = line > FIRST_STRAIGHT_LINE;
    if (mover_white) return p == BQUEEN || p == (orth ? BROOK : BBISHOP);
    return p == WQUEEN || p == (orth ? WROOK : WBISHOP);
}

}  // namespace

// Must run before the move is made, since it reads the mover and the victim from the board. The
// result is what make_move leaves in hash; the hands' share, hold_hash, is not included.
uint32_t hash_after(const Move& m) {
    const int t = m.target;
    if (m.from == 0) return hash ^ zobrist[m.promoted][t];
    const int f = m.from;
    const int p = board[f];
    uint32_t h = hash ^ zobrist[p][f] ^ zobrist[m.promoted ? m.promoted : p][t];
    if (board[t] != EMPTY) h ^= zobrist[board[t]][t];
    if (m.ep) {
        const int s = p == WPAWN ? t - 12 : t + 12;
        h ^= zobrist[board[s]][s];
    }
    if (m.castled) {
        const int rook = p == WKING ? WROOK : BROOK;
        h ^= zobrist[rook][rook_corner[m.castled]] ^ zobrist[rook][rook_dest[m.castled]];
    }
    return h;
}

void make_move(const Move* list, int i) {
    const Move& m = list[i];
    const int f = m.from, t = m.target;
    const int white = white_to_move;
    KOLVO_CHECK(ply >= 0 && ply < MAX_PLY);
    KOLVO_CHECK(move_fields_ok(m));
    KOLVO_CHECK(square_consistent(f) && square_consistent(t));
    KOLVO_CHECK(f == 0 || (board[f] != EMPTY && board[f] != FRAME && (board[f] & 1) == white));
    const int c = white ? 0 : 1;  // mover's hand
    UndoRecord& u = undo_stack[ply];
    u.saved_ep = ep_square;
    u.saved_fifty = fifty;
    // The right to capture en passant lasts one move, so it is cleared here and set again only by
    // a double pawn step below.
    ep_square = 0;
    const int p = board[f];
    // A drop has from 0, a frame square, so it counts as a quiet move even when a pawn is dropped.
    if (p == WPAWN || p == BPAWN || board[t] != EMPTY) fifty = 0;
    else fifty++;

    if (f == 0) {
        const int q = m.promoted;
        num_pieces++;
        const int n = lowest_free_number();
        u.captured_num = 0;
        // A free number may still carry the flag of a promoted piece captured earlier, since
        // captures leave is_promoted alone; it is saved here and then cleared for the dropped
        // piece.
        u.captured_promoted = is_promoted[n];
        pieces[n] = t;
        side_pieces[q & 1] |= number_bit(n);
        is_promoted[n] = 0;
        squares[t] = n;
        take_from_holding(q, c);
        // take_from_holding has just subtracted this value, so a drop leaves material unchanged
        // and only the hand total moves.
        material += piece_value[q];
        board[t] = q;
        hash ^= zobrist[q][t];
        white_to_move ^= 1;
        ply++;
        return;
    }

    const int cap = board[t];
    const int cn = squares[t];
    const int mover_num = squares[f];
    u.captured_num = cn;
    u.captured_promoted = is_promoted[cn];
    pieces[cn] = 0;
    squares[t] = mover_num;
    squares[f] = 0;
    pieces[mover_num] = t;
    if (cap != EMPTY) {
        side_pieces[cap & 1] &= ~number_bit(cn);
        // The flag under cn is still that of the victim, so a promoted queen goes into the hand as
        // a pawn.
        if (rules().drops) add_holding(hand_piece_of_capture(cap, is_promoted[cn]), c);
        material -= piece_value[cap];
        hash ^= zobrist[cap][t];
        num_pieces--;
    }
    // These are counters rather than flags, so taking the move back can decrement them and keep
    // earlier visits counted.
    moved[t]++;
    moved[f]++;
    board[f] = EMPTY;

    if (m.promoted) {
        const int q = m.promoted;
        board[t] = q;
        is_promoted[mover_num] = 1;
        material += piece_value[q] - piece_value[p];
        hash ^= zobrist[q][t] ^ zobrist[p][f];
    } else if (m.ep) {
        const int e = white ? BPAWN : WPAWN;
        // The victim stands behind the target: a white pawn reaching e6 (90) removes the pawn on
        // e5 (78).
        const int s = white ? t - 12 : t + 12;
        hash ^= zobrist[e][s] ^ zobrist[p][t] ^ zobrist[p][f];
        material -= piece_value[e];
        board[t] = p;
        board[s] = EMPTY;
        if (rules().drops) add_holding(p, c);
        moved[s]++;
        num_pieces--;
        const int en = squares[s];
        u.captured_num = en;
        pieces[en] = 0;
        side_pieces[e & 1] &= ~number_bit(en);
        squares[s] = 0;
    } else {
        board[t] = p;
        hash ^= zobrist[p][t] ^ zobrist[p][f];
        if (p == WPAWN) {
            // The square passed over becomes the en-passant square: e2 (42) to e4 (66) gives e3
            // (54).
            if (t == f + 24) ep_square = f + 12;
        } else if (p == BPAWN) {
            if (t == f - 24) ep_square = f - 12;
        } else if (p == WKING) {
            u.saved_king_loc = wking_loc;
            wking_loc = t;
            if (m.castled) {
                shift_castling_rook(WROOK, rook_corner[m.castled], rook_dest[m.castled], 1);
                white_castled = m.castled;
            }
        } else if (p == BKING) {
            u.saved_king_loc = bking_loc;
            bking_loc = t;
            if (m.castled) {
                shift_castling_rook(BROOK, rook_corner[m.castled], rook_dest[m.castled], 1);
                black_castled = m.castled;
            }
        }
    }
    white_to_move ^= 1;
    ply++;
}

void unmake_move(const Move* list, int i) {
    const Move& m = list[i];
    const int f = m.from, t = m.target;
    KOLVO_CHECK(ply >= 1 && ply <= MAX_PLY);
    KOLVO_CHECK(square_consistent(f) && square_consistent(t));
    // Lowered first, because make_move stored its record under the value ply had before the
    // increment.
    ply--;
    const UndoRecord& u = undo_stack[ply];
    fifty = u.saved_fifty;
    ep_square = u.saved_ep;
    white_to_move ^= 1;
    const int white = white_to_move;
    const int c = white ? 0 : 1;

    if (f == 0) {
        const int q = m.promoted;
        const int n = squares[t];
        squares[t] = 0;
        is_promoted[n] = u.captured_promoted;
        pieces[n] = 0;
        side_pieces[q & 1] &= ~number_bit(n);
        num_pieces--;
        return_to_holding(q, c);
        material -= piece_value[q];
        board[t] = EMPTY;
        hash ^= zobrist[q][t];
        return;
    }

    const int mover_num = squares[t];
    const int cap = m.captured;
    const int cn = u.captured_num;
    squares[f] = mover_num;
    pieces[mover_num] = f;
    moved[t]--;
    moved[f]--;

    if (m.ep) {
        const int p = white ? WPAWN : BPAWN;
        const int e = white ? BPAWN : WPAWN;
        const int s = white ? t - 12 : t + 12;
        board[t] = EMPTY;
        board[f] = p;
        board[s] = e;
        hash ^= zobrist[e][s] ^ zobrist[p][t] ^ zobrist[p][f];
        material += piece_value[e];
        if (rules().drops) remove_holding(p, c);
        num_pieces++;
        moved[s]--;
        squares[t] = 0;
        squares[s] = cn;
        pieces[cn] = s;
        side_pieces[e & 1] |= number_bit(cn);
        return;
    }

    squares[t] = cn;
    if (cn) {
        pieces[cn] = t;
        is_promoted[cn] = u.captured_promoted;
    }
    if (cap != EMPTY) {
        side_pieces[cap & 1] |= number_bit(cn);
        // The flag saved in the record makes this the same piece that make_move added: a pawn for
        // a promoted victim.
        if (rules().drops) remove_holding(hand_piece_of_capture(cap, u.captured_promoted), c);
        hash ^= zobrist[cap][t];
        material += piece_value[cap];
        num_pieces++;
    }

    if (m.promoted) {
        const int q = m.promoted;
        const int pawn = white ? WPAWN : BPAWN;
        board[t] = cap;
        board[f] = pawn;
        is_promoted[mover_num] = 0;
        hash ^= zobrist[q][t] ^ zobrist[pawn][f];
        material += piece_value[pawn] - piece_value[q];
        return;
    }

    // Read before the target is overwritten below, because the piece that moved is taken from the
    // board, not from the move.
    const int p = board[t];
    board[f] = p;
    board[t] = cap;
    hash ^= zobrist[p][t] ^ zobrist[p][f];
    if (p == WKING) {
        wking_loc = u.saved_king_loc;
        if (m.castled) {
            shift_castling_rook(WROOK, rook_dest[m.castled], rook_corner[m.castled], -1);
            white_castled = 0;
        }
    } else if (p == BKING) {
        bking_loc = u.saved_king_loc;
        if (m.castled) {
            shift_castling_rook(BROOK, rook_dest[m.castled], rook_corner[m.castled], -1);
            black_castled = 0;
        }
    }
}

// Call it after the move is made, with was_in_check taken before. If the mover was not in check
// and his king stayed, only a line opened by an emptied square can expose it, so the full attack
// test is skipped.
int check_legal(const Move* list, int i, int was_in_check) {
    if (!rules().royal_king) return 1;
    const Move& m = list[i];
    if (m.from == 0 && !was_in_check) return 1;  // a drop cannot uncover an attack
    const int opp = white_to_move;
    const int mover_white = opp ^ 1;
    const int k = mover_white ? wking_loc : bking_loc;
    // Castling must not start in, pass through or end in check; for code 1 these squares are e1,
    // f1 and g1, tested with king and rook already moved.
    switch (m.castled) {
        case 1: return !is_attacked(E1, opp) && !is_attacked(F1, opp) && !is_attacked(G1, opp);
        case 2: return !is_attacked(E1, opp) && !is_attacked(D1, opp) && !is_attacked(C1, opp);
        case 3: return !is_attacked(E8, opp) && !is_attacked(F8, opp) && !is_attacked(G8, opp);
        case 4: return !is_attacked(E8, opp) && !is_attacked(D8, opp) && !is_attacked(C8, opp);
        default: break;
    }
    if (k < A1 || k > H8 || board[k] == FRAME) return 1;  // no king of the mover
    if (was_in_check) return !is_attacked(k, opp);
    if (board[m.target] == (mover_white ? WKING : BKING)) return !is_attacked(k, opp);
    // Both en-passant squares are already empty: with the king on a5, pawn d5 taking e5 and an
    // enemy rook on h5, this walk runs through to the rook.
    if (exposed_through(k, m.from, mover_white)) return 0;
    // An en-passant capture also empties the captured pawn's square.
    if (m.ep) return !exposed_through(k, mover_white ? m.target - 12 : m.target + 12, mover_white);
    return 1;
}

int any_legal_move(const Move* list, int count, int was_in_check) {
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        const int ok = check_legal(list, i, was_in_check);
        unmake_move(list, i);
        if (ok) return 1;
    }
    return 0;
}

int has_legal_move() {
    Move list[MAX_MOVES];
    const int checked = in_check();
    gen_moves(list);
    return any_legal_move(list, num_moves, checked);
}

// One legal capture makes capturing compulsory. The list returned then may still hold captures
// that leave the king attacked, so callers must test each one; with no legal capture it is rebuilt
// without the restriction.
int gen_losers_moves(Move* list, int was_in_check) {
    captures = 1;
    gen_moves(list);
    const int count = num_moves;
    // check_legal reads only the board, the king squares and the side to
    // move, so each capture is made and taken back on those alone.
    auto legal_capture = [&](int i) {
        const Move& m = list[i];
        const int f = m.from, t = m.target;
        const int p = board[f], cap = board[t];
        // Without en passant e is 0, and the frame square board[0] is merely rewritten with its
        // own value.
        const int e = m.ep ? (white_to_move ? t - 12 : t + 12) : 0;
        const int e_piece = board[e];
        const int wk = wking_loc, bk = bking_loc;
        board[f] = EMPTY;
        board[t] = m.promoted ? m.promoted : p;
        board[e] = e ? EMPTY : e_piece;
        if (p == WKING) wking_loc = t;
        if (p == BKING) bking_loc = t;
        // check_legal takes the mover to be the side not to move, so the turn is flipped as if the
        // move had been made.
        white_to_move ^= 1;
        const int ok = check_legal(list, i, was_in_check);
        white_to_move ^= 1;
        wking_loc = wk;
        bking_loc = bk;
        board[e] = e_piece;
        board[t] = cap;
        board[f] = p;
        return ok;
    };
    int legal = 0;
    for (int i = 0; i < count && !legal; i++) legal = legal_capture(i);
    // Cleared before the second generation, which would otherwise be limited to captures again.
    captures = 0;
    if (!legal) {
        gen_moves(list);
        return num_moves;
    }
    num_moves = count;
    return count;
}

int gen_rule_moves(Move* list, int was_in_check) {
    if (rules().legal_list_at_node) return gen_losers_moves(list, was_in_check);
    gen_moves(list);
    return num_moves;
}
