// What a search node does around its move loop, the same under both search
// profiles: entry (invariants, clock and input, repetition, the suicide
// tables), the horizon, the losers move list, the null move, entering a
// child, the no-move score and the store. Inline, so that each node's code
// stays as if written out in it.
#pragma once

#include <cstdint>
#include <optional>

#include "eval/eval.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/attacks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/tt.h"
#include "stb/stb.h"

// XORed into the position key by a null move.
constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeefu;

// Losers evaluation reports a decided game as +-MATE.
inline int losers_mate(int r) { return r > 0 ? mate_at(ply) : mated_at(ply); }

// The move at ply, followed by the child's principal variation.
inline void copy_pv(const Move& m) {
    Move* row = pv_table[ply];
    const Move* next = pv_table[ply + 1];
    row[ply] = m;
    int end = pv_len[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = next[j];
    pv_len[ply] = end > ply + 1 ? end : ply + 1;
}

// Suicide tables: with few pieces left after a capture (or at the first
// ply) a table entry gives the score; false when there is none.
inline bool probe_suicide_tables(int& score) {
    if (rules().endgame_tables && num_pieces <= 3 && (path[ply].captured != EMPTY || ply == 2) && stb_loaded &&
        stb_rules_apply()) {
        egtb_probes += 1;
        int r = stb_probe(white_to_move);
        if (r != STB_UNKNOWN) {
            egtb_hits += 1;
            score = r == 0 ? 0 : r > 0 ? r + STB_SCORE : r - STB_SCORE;
            return true;
        }
    }
    return false;
}

// Node entry: the invariants, the clock and input check when due, an empty
// principal variation, repetition and the suicide tables. The node's score
// when one of them ends it.
inline std::optional<int> enter_node(int alpha, int beta) {
    KOLVO_CHECK(ply >= 1 && ply < MAX_PLY);
    KOLVO_CHECK(alpha < beta);
    KOLVO_CHECK((node_count & BOARD_CHECK_MASK) != 0 || check_board(0));
    if (node_count >= next_check && check_time_and_input()) return 0;
    pv_len[ply] = ply;
    if (is_draw()) return 0;
    int table_score;
    if (probe_suicide_tables(table_score)) return table_score;
    return std::nullopt;
}

// The score at the horizon: suicide and losers evaluate, the other rule
// sets search the captures.
inline int horizon_score(int alpha, int beta, int limit) {
    if (!rules().quiescence) {
        int r = eval();
        return rules().bare_king_wins && (r == MATE || r == -MATE) ? losers_mate(r) : r;
    }
    captures = 1;
    int r = qsearch(alpha, beta, limit);
    captures = 0;
    return r;
}

// The table move worth trying first: none after a miss or an upper bound.
inline int table_move(int bound, int hash_move) {
    return bound == UPPER || bound == TT_MISS || hash_move == NO_MOVE ? -1 : hash_move;
}

// Losers: the evaluation into value and, unless it shows a decided game
// (whose score is returned), the moves into list and count (captures are
// compulsory).
inline std::optional<int> list_losers_moves(Move* list, int in_chk, int& count, int& value) {
    value = eval();
    if (value == MATE || value == -MATE) return losers_mate(value);
    count = gen_losers_moves(list, in_chk);
    return std::nullopt;
}

// The moves of a node whose list the losers step did not make; a suicide
// position with one move is searched a ply deeper.
inline int list_moves(Move* list, int& depth) {
    gen_moves(list);
    if (rules().single_move_deepens && num_moves == 1) depth += 1;
    return num_moves;
}

// Whether captures are compulsory in the position (no null move then).
inline bool captures_compulsory(const Move* list, int count) {
    return rules().captures_compulsory && (!rules().legal_list_at_node || (count > 0 && list[0].captured != EMPTY));
}

// Passes the move, returns child() (the null move's search) and takes the
// pass back.
template <class Child>
inline int search_null_move(Child&& child) {
    white_to_move ^= 1;
    ply += 1;
    fifty += 1;
    hash ^= NULL_MOVE_KEY;
    const int saved_ep = ep_square;
    ep_square = 0;
    // Nobody is in check after a null move from a position without check.
    check_at[ply] = 0;
    const int s = child();
    hash ^= NULL_MOVE_KEY;
    fifty -= 1;
    ply -= 1;
    white_to_move ^= 1;
    ep_square = saved_ep;
    return s;
}

// Starts the table loads of a child: its table slot, and its evaluation
// cache slot when with_eval.
inline void start_child_loads(const Move& m, bool with_eval) {
    const uint32_t key = hash_after(m);
    prefetch_tt(key);
    if (with_eval) prefetch_ecache(key);
}

// A child probes the tables first: the loads of move i start before it is
// made (unless they started one move ahead, as loading tells), and those of
// the next move, next, while this one is searched.
inline void start_loads_ahead(const Move* list, int i, int next, int& loading, bool with_eval) {
    if (i != loading) start_child_loads(list[i], with_eval);
    loading = next;
    if (loading >= 0) start_child_loads(list[loading], with_eval);
}

// The same, the next move asked of picker only after this one's loads start.
template <class Picker>
inline void start_loads_ahead(const Move* list, int i, const Picker& picker, int& loading, bool with_eval) {
    if (i != loading) start_child_loads(list[i], with_eval);
    loading = picker.peek();
    if (loading >= 0) start_child_loads(list[loading], with_eval);
}

// After make_move(list, i): the child's key into the game's history and its
// move into the path, then whether it gives check (also into check_at);
// -1 when the move was illegal (the caller takes it back).
inline int enter_child(const Move* list, int i, int in_chk, uint32_t history_slot) {
    hash_history[history_slot] = hash;
    path[ply] = list[i];
    if (!check_legal(list, i, in_chk)) return -1;
    const int c = gives_check(list, i);
    check_at[ply] = c;
    return c;
}

// A move at or above beta: counted and stored; its score is the node's.
inline int fail_high(int s, int alpha0, int beta, int i, int threat, int depth, bool first) {
    if (first) first_fail_highs += 1;
    fail_highs += 1;
    store_tt(s, alpha0, beta, i, threat, depth);
    return s;
}

// The node's result after its move loop: with no legal move mate,
// stalemate or a win where captures are compulsory (stored); else a draw by
// the fifty-move rule, or best into the table. A futility-pruned node
// (fprune) that failed low stores nothing, and one that did not stores a
// lower bound.
inline int node_result(bool no_legal_move, int best, int alpha0, int beta, int best_index, int fprune, int threat,
                       int depth) {
    if (no_legal_move) {
        const int outcome = no_move_outcome();
        const int s = outcome > 0 ? mate_at(ply) : (outcome < 0 ? mated_at(ply) : 0);
        store_tt(s, alpha0, beta, 0, threat, depth);
        return s;
    }
    if (fifty_move_draw()) return 0;
    const int idx = best_index >= 0 ? best_index : NO_MOVE;
    if (best <= alpha0) {
        if (!fprune) store_tt(best, alpha0, beta, idx, threat, depth);
    } else if (fprune) {
        store_tt(best, -MATE, -MATE, idx, threat, depth);
    } else {
        store_tt(best, alpha0, beta, idx, threat, depth);
    }
    return best;
}
