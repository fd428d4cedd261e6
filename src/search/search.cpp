#include "search/search.h"

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <optional>
#include <cstring>

#include "eval/eval.h"
#include "partner/partner.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"
#include "position/zobrist.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/strength.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"

long node_count, qnode_count;
long next_check = CHECK_INTERVAL_MASK + 1;
long null_tries, null_cuts, threat_exts, check_exts, recapture_exts;
long drop_reductions, futility_prunes, fail_highs, first_fail_highs;
long egtb_probes, egtb_hits;

int stop_search;
int iter_depth;
int following_pv;
int time_extended;

int search_profile = PROFILE_CLASSIC;

int set_search_profile(const char* name) {
    if (!name) return 0;
    if (!std::strcmp(name, "classic")) search_profile = PROFILE_CLASSIC;
    else if (!std::strcmp(name, "modern")) search_profile = PROFILE_MODERN;
    else return 0;
    return 1;
}

const char* search_profile_name() { return search_profile == PROFILE_MODERN ? "modern" : "classic"; }

int opt_futility = 1;
int opt_drop_reduction = 1;
int opt_drop_pruning;
int opt_one_reply;
int opt_recapture;

Move path[MAX_PLY];
int check_at[MAX_PLY];
Move pv_table[MAX_PLY][MAX_PLY];
int pv_len[MAX_PLY];
Move killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
int killer1_hits[MAX_PLY], killer2_hits[MAX_PLY], killer3_hits[MAX_PLY];
int history_table[144][144];

namespace {

constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeefu;

// Null move: the depth of the reduced search. Crazyhouse reduces less, as
// drops make zugzwang-like threats common; normal chess reduces more deep.
constexpr int NULL_R_DROPS_DEEP = 3, NULL_R_DROPS_SHALLOW = 2, NULL_DROPS_DEEP_FROM = 4;
constexpr int NULL_R_DEEPEST = 5, NULL_DEEPEST_FROM = 12;
constexpr int NULL_R_DEEP = 4, NULL_DEEP_FROM = 7;
constexpr int NULL_R_SHALLOW = 3;

inline int null_move_depth(int depth) {
    if (drops_played(variant))
        return depth >= NULL_DROPS_DEEP_FROM ? depth - NULL_R_DROPS_DEEP : depth - NULL_R_DROPS_SHALLOW;
    if (depth >= NULL_DEEPEST_FROM) return depth - NULL_R_DEEPEST;
    if (depth >= NULL_DEEP_FROM) return depth - NULL_R_DEEP;
    return depth - NULL_R_SHALLOW;
}

// Razoring and futility by material: three plies from the horizon a node this
// far below alpha is searched one ply less; two plies out, moves that cannot
// reach alpha by this margin are pruned; at the last ply the margin is
// smaller in normal chess than in the variants.
constexpr int RAZOR_MARGIN = 900;
constexpr int FUTILITY_MARGIN_2 = 500;
constexpr int FUTILITY_MARGIN_1_NORMAL = 150;
constexpr int FUTILITY_MARGIN_1_VARIANTS = 200;

// Recapture classes by piece code; knights and bishops share one.
constexpr int value_class[PIECE_CODES] = {0, 1, 1, 2, 2, 5, 5, 3, 3, 4, 4, 2, 2, 0, 0, 0, 0};

inline int class_of(int piece) {
    return piece >= 0 && piece < PIECE_CODES ? value_class[piece] : 0;
}

// A killer that has cut more often than the one above it changes places.
inline void promote_killer(Move& upper, int& upper_hits, Move& lower, int& lower_hits) {
    if (lower_hits <= upper_hits) return;
    const Move t = upper;
    upper = lower;
    lower = t;
    const int h = upper_hits;
    upper_hits = lower_hits;
    lower_hits = h;
}

// Losers evaluation reports a decided game as +-1000000.
inline int losers_mate(int r) { return r > 0 ? mate_at(ply) : mated_at(ply); }

inline void copy_pv(const Move& m) {
    Move* row = pv_table[ply];
    const Move* next = pv_table[ply + 1];
    row[ply] = m;
    int end = pv_len[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = next[j];
    pv_len[ply] = end > ply + 1 ? end : ply + 1;
}

// Check and recapture extensions on entry; returns 1 when one applied.
inline int entry_extension(int& depth, int in_chk, int limit) {
    int extended = 0;
    if (ply <= limit) {
        if (in_chk && (ply <= 2 * iter_depth || depth == 0)) {
            depth += 1;
            check_exts += 1;
            extended = 1;
        } else if (opt_recapture && ply > 2 && ply < 2 * iter_depth && depth <= 2 &&
                   path[ply].captured != EMPTY &&
                   class_of(path[ply].captured) == class_of(path[ply - 1].captured)) {
            depth += 1;
            recapture_exts += 1;
            extended = 1;
        }
    }
    return extended;
}

// The null move, searched with a reduced depth and a null window at beta.
// Returns the node's score when it ends the node (a cutoff, or a stop);
// a null move that gets mated sets the threat extension.
inline std::optional<int> null_move(int alpha, int beta, int& depth, int& threat, int& extended) {
    white_to_move ^= 1;
    ply += 1;
    fifty += 1;
    hash ^= NULL_MOVE_KEY;
    const int saved_ep = ep_square;
    ep_square = 0;
    // Nobody is in check after a null move from a position without check.
    check_at[ply] = 0;

    int s = -search(-beta, -beta + 1, null_move_depth(depth), 1);

    hash ^= NULL_MOVE_KEY;
    fifty -= 1;
    ply -= 1;
    white_to_move ^= 1;
    ep_square = saved_ep;

    if (stop_search) return 0;
    null_tries += 1;
    if (s >= beta) {
        null_cuts += 1;
        store_tt(s, alpha, beta, NO_MOVE, 0, depth);
        return s;
    }
    if (s < MATE_THREAT) {
        threat = 1;
        threat_exts += 1;
        depth += 1;
        extended += 1;
    }
    return std::nullopt;
}

// Razoring and futility by material (see the margins above): a razored
// depth is tested again at the next step down.
inline void razor_and_futility(int alpha, int& depth, int& best, int& fprune, int& fmax) {
    const int m = white_to_move ? material : -material;
    if (depth == 3 && m + RAZOR_MARGIN <= alpha) depth = 2;
    if (depth == 2 && m + FUTILITY_MARGIN_2 <= alpha) {
        fprune = 1;
        fmax = best = m + FUTILITY_MARGIN_2;
    }
    const int margin = variant == NORMAL ? FUTILITY_MARGIN_1_NORMAL : FUTILITY_MARGIN_1_VARIANTS;
    if (depth == 1 && m + margin <= alpha) {
        fprune = 1;
        fmax = best = m + margin;
    }
}

// Suicide tables: with few pieces left after a capture (or at the first
// ply) a table entry gives the score; false when there is none.
inline bool probe_suicide_tables(int& score) {
    if ((path[ply].captured != EMPTY || ply == 2) && variant == SUICIDE && num_pieces <= 3 && stb_loaded) {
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

// The score at the horizon: suicide and losers evaluate, the other rule
// sets search the captures.
inline int horizon_score(int alpha, int beta, int limit) {
    if (variant == SUICIDE) return eval();
    if (variant == LOSERS) {
        int r = eval();
        return (r == MATE || r == -MATE) ? losers_mate(r) : r;
    }
    captures = 1;
    int r = qsearch(alpha, beta, limit);
    captures = 0;
    return r;
}

// The node's result into the table: a futility-pruned node that failed low
// stores nothing, and one that did not stores a lower bound.
inline void store_node(int best, int alpha0, int beta, int best_index, int fprune, int threat, int depth) {
    const int idx = best_index >= 0 ? best_index : NO_MOVE;
    if (best <= alpha0) {
        if (!fprune) store_tt(best, alpha0, beta, idx, threat, depth);
    } else if (fprune) {
        store_tt(best, -MATE, -MATE, idx, threat, depth);
    } else {
        store_tt(best, alpha0, beta, idx, threat, depth);
    }
}

}  // namespace

int search_depth_limit() { return max_depth > MAX_SEARCH_DEPTH ? MAX_SEARCH_DEPTH : max_depth; }

void update_killers(int p, const Move& m) {
    if (same_move(m, killer1[p])) {
        killer1_hits[p] += 1;
    } else if (same_move(m, killer2[p])) {
        killer2_hits[p] += 1;
        promote_killer(killer1[p], killer1_hits[p], killer2[p], killer2_hits[p]);
    } else if (same_move(m, killer3[p])) {
        killer3_hits[p] += 1;
        promote_killer(killer2[p], killer2_hits[p], killer3[p], killer3_hits[p]);
    } else {
        killer3[p] = m;
        killer3_hits[p] = 1;
    }
}

int check_time_and_input() {
    next_check = node_count + CHECK_INTERVAL_MASK + 1;
    // A node cap holds from iteration 2 on; past it, iteration 1 checks at
    // every node, so that iteration 2 stops at its first.
    if (strength_node_cap > 0) {
        if (node_count >= strength_node_cap) {
            if (iter_depth > 1) {
                stop_search = 1;
                return 1;
            }
            next_check = node_count + 1;
        } else if (next_check > strength_node_cap) {
            next_check = strength_node_cap;
        }
    }
    if (input_pending()) {
        stop_search = 1;
        return 1;
    }
    if (elapsed_cs(read_clock(), search_start) >= time_budget && iter_depth > 1) {
        int floor = 4 * time_budget > 1000 ? 4 * time_budget : 1000;
        if (root_fail_low && !time_extended && !fixed_move_time && !play_fast && variant != BUGHOUSE &&
            time_left > floor) {
            time_extended = 1;
            int old = time_budget;
            time_budget += allocate_time();
            std::printf("Extended from %d to %d, time left %d\n", old, time_budget, time_left);
        } else {
            stop_search = 1;
            return 1;
        }
    }
    return 0;
}

int search(int alpha, int beta, int depth, int is_null) {
    KOLVO_CHECK(ply >= 1 && ply < MAX_PLY);
    KOLVO_CHECK(alpha < beta);
    KOLVO_CHECK((node_count & BOARD_CHECK_MASK) != 0 || check_board(0));
    // Step 1. Clock and input
    if (node_count >= next_check && check_time_and_input()) return 0;

    // Step 2. Node state
    const int alpha0 = alpha;
    pv_len[ply] = ply;

    // Step 3. Repetition
    if (is_draw()) return 0;

    // Step 4. Suicide endgame tables
    int table_score;
    if (probe_suicide_tables(table_score)) return table_score;

    // Step 5. Extensions on entry: check, recapture
    const int limit = search_depth_limit();
    const int in_chk = check_at[ply];
    int extended = entry_extension(depth, in_chk, limit);

    // Step 6. Horizon
    if (depth <= 0 || ply >= limit) return horizon_score(alpha, beta, limit);

    // Step 7. Transposition table
    int threat = 0, null_ok = 1, hash_move = -1, score = 0;
    const int bound = probe_tt(&score, alpha, beta, &hash_move, &threat, &null_ok, depth);
    if (tt_bound_decides(bound, score, &alpha, &beta)) return score;
    if (bound == UPPER || bound == TT_MISS) hash_move = -1;
    if (bound == TT_MISS) threat = 0;
    if (hash_move == NO_MOVE) hash_move = -1;

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    int count = 0;
    bool listed = false;

    // Step 8. Losers move list (captures are compulsory)
    if (variant == LOSERS) {
        int r = eval();
        if (r == MATE || r == -MATE) return losers_mate(r);
        count = gen_losers_moves(list, in_chk);
        listed = true;
    }

    // Step 9. Null move (or the threat extension)
    if (is_null || (phase == ENDGAME && depth > 6) || in_chk || !null_ok || following_pv || threat) {
        if (threat == 1) {
            threat_exts += 1;
            depth += 1;
            extended += 1;
        }
    } else if (variant == SUICIDE || (variant == LOSERS && count > 0 && list[0].captured != EMPTY)) {
        // no null move where captures are compulsory
    } else if (auto cut = null_move(alpha, beta, depth, threat, extended)) {
        return *cut;
    }

    // Step 10. Razoring and futility
    int best = -MATE;
    int fprune = 0, fmax = 0;
    if (phase != ENDGAME && variant != SUICIDE && opt_futility && extended == 0)
        razor_and_futility(alpha, depth, best, fprune, fmax);

    // Step 11. Move list
    if (!listed) {
        gen_moves(list);
        count = num_moves;
        if (variant == SUICIDE && count == 1) depth += 1;
    }

    int legal_moves = 0;
    int no_legal_move = 1;
    int best_index = -1;

    if (count > 0) {
        // Step 12. Ordering
        order_moves_deferred(list, scores, exchange, count, hash_move);
        const int futility_weight = (variant == NORMAL || variant == LOSERS) ? 1 : 2;
        const bool pawn_push_rules = variant == NORMAL || variant == SUICIDE || variant == LOSERS;
        const uint32_t history_slot = static_cast<uint32_t>(game_ply + ply);  // child's ply index
        const bool eval_at_child = depth <= 2 || variant == LOSERS;
        // A child probes the tables first: its loads start before the move
        // is made, and the next child's while this one is searched.
        auto start_loads = [&](int k) {
            const uint32_t key = hash_after(list[k]);
            prefetch_tt(key);
            if (eval_at_child) prefetch_ecache(key);
        };
        int loading = -1;  // the child whose loads were started one move ahead
        int first = 1;
        // Step 13. Move loop
        MovePicker picker(scores, count, list, exchange);
        for (;;) {
            // Step 13.1. Next move, its table loads started
            const int i = picker.next();
            if (i < 0) break;
            const Move& mv = list[i];
            if (i != loading) start_loads(i);
            loading = picker.peek();
            if (loading >= 0) start_loads(loading);
            // Step 13.2. Make the move; illegal ones do not count
            make_move(list, i);
            hash_history[history_slot] = hash;
            path[ply] = mv;
            if (!check_legal(list, i, in_chk)) {
                unmake_move(list, i);
                continue;
            }
            // Step 13.3. Check given; pawn-push extension
            const int c = gives_check(list, i);
            check_at[ply] = c;
            int ext = 0;
            if (!c && pawn_push_rules && depth <= 2) {
                const int p = board[mv.target];
                if ((p == WPAWN && rank_of[mv.target] >= 6) || (p == BPAWN && rank_of[mv.target] <= 3)) ext = 1;
            }
            // Step 13.4. Drop reduction and drop pruning
            bool pruned = false;
            if (mv.from == 0) {
                if (depth > 1 && !c && !in_chk && !following_pv && opt_drop_reduction) {
                    ext -= 1;
                    drop_reductions += 1;
                } else if (depth == 1 && !in_chk && opt_drop_pruning) {
                    const int w = count_attackers(mv.target, WHITE);
                    const int b = count_attackers(mv.target, BLACK);
                    pruned = white_to_move ? w > b : b > w;
                }
            }
            // Step 13.5. Futility pruning
            if (!pruned && fprune && !c && mv.promoted == 0 &&
                fmax + futility_weight * std::abs(piece_value[mv.captured]) <= alpha)
                pruned = true;
            if (pruned) {
                futility_prunes += 1;
                legal_moves += 1;
                no_legal_move = 0;
                unmake_move(list, i);
                continue;
            }

            // Step 13.6. Principal-variation search of the move
            node_count += 1;
            const int d = depth - 1 + ext;
            int s;
            if (first) {
                s = -search(-beta, -alpha, d, 0);
            } else {
                s = -search(-alpha - 1, -alpha, d, 0);
                if (!stop_search && s != -ILLEGAL_SCORE && alpha < s && s < beta) s = -search(-beta, -s, d, 0);
            }
            legal_moves += 1;
            no_legal_move = 0;
            unmake_move(list, i);
            if (s > best) best = s;
            if (stop_search) return 0;
            // Step 13.7. A better move: a cutoff, or the new principal variation
            if (s > alpha) {
                if (s >= beta) {
                    int& h = history_table[mv.from][mv.target];
                    // Saturate: a long analysis could otherwise overflow the count.
                    h = h > INT_MAX - depth * depth ? INT_MAX : h + depth * depth;
                    if (mv.captured == EMPTY) update_killers(ply, mv);
                    if (first) first_fail_highs += 1;
                    fail_highs += 1;
                    store_tt(s, alpha0, beta, i, threat, depth);
                    return s;
                }
                alpha = s;
                best_index = i;
                copy_pv(mv);
            }
            first = 0;
        }
        // Step 14. One reply: the stored entry extends the next visit
        if (legal_moves <= 1 && variant != SUICIDE && opt_one_reply) threat = 1;
    }

    // Step 15. No legal move: mate, stalemate or a win where captures are compulsory
    if (no_legal_move) {
        const int outcome = no_move_outcome();
        const int s = outcome > 0 ? mate_at(ply) : (outcome < 0 ? mated_at(ply) : 0);
        store_tt(s, alpha0, beta, 0, threat, depth);
        return s;
    }
    // Step 16. Fifty-move draw
    if (fifty_move_draw()) return 0;

    // Step 17. Store the result
    store_node(best, alpha0, beta, best_index, fprune, threat, depth);
    return best;
}

void reset_search_stats() {
    node_count = 0;
    next_check = CHECK_INTERVAL_MASK + 1;
    qnode_count = 0;
    egtb_probes = 0;
    egtb_hits = 0;
    ecache_probes = 0;
    ecache_hits = 0;
    tt_probes = 0;
    tt_hits = 0;
    tt_stores = 0;
    null_cuts = 0;
    null_tries = 0;
    threat_exts = 0;
    fail_highs = 0;
    first_fail_highs = 0;
    check_exts = 0;
    recapture_exts = 0;
    drop_reductions = 0;
    futility_prunes = 0;
    time_extended = 0;
}
