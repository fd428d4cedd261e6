#include "search/search.h"

#include <cstdio>
#include <climits>
#include <cstdlib>
#include <optional>
#include <cstring>

#include "eval/eval.h"
#include "eval/nnue.h"
#include "partner/partner.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/strength.h"
#include "search/switches.h"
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

int search_profile;

const char* search_profile_name() { return search_profile == PROFILE_MODERN ? "modern" : "classic"; }

int opt_futility;
int opt_drop_reduction;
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

// Null move: the depth of the reduced search. Crazyhouse reduces less, as
// drops make zugzwang-like threats common; normal chess reduces more deep.
constexpr int NULL_R_DROPS_DEEP = 3, NULL_R_DROPS_SHALLOW = 2, NULL_DROPS_DEEP_FROM = 4;
constexpr int NULL_R_DEEPEST = 5, NULL_DEEPEST_FROM = 12;
constexpr int NULL_R_DEEP = 4, NULL_DEEP_FROM = 7;
constexpr int NULL_R_SHALLOW = 3;

inline int null_move_depth(int depth) {
    if (rules().drops) return depth >= NULL_DROPS_DEEP_FROM ? depth - NULL_R_DROPS_DEEP : depth - NULL_R_DROPS_SHALLOW;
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

// Check and recapture extensions on entry; returns 1 when one applied.
template <class Switches>
inline int entry_extension(int& depth, int in_chk, int limit) {
    int extended = 0;
    if (ply <= limit) {
        if (in_chk && (ply <= 2 * iter_depth || depth == 0)) {
            depth += 1;
            check_exts += 1;
            extended = 1;
        } else if (Switches::recapture() && ply > 2 && ply < 2 * iter_depth && depth <= 2 &&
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
template <class Switches>
inline std::optional<int> null_move(int alpha, int beta, int& depth, int& threat, int& extended) {
    const int s = search_null_move([&] { return -search_with<Switches>(-beta, -beta + 1, null_move_depth(depth), 1); });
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
    const int margin = rules().wide_margins ? FUTILITY_MARGIN_1_VARIANTS : FUTILITY_MARGIN_1_NORMAL;
    if (depth == 1 && m + margin <= alpha) {
        fprune = 1;
        fmax = best = m + margin;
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
        // (The modern plan's hard limit already holds its extra time.)
        if (root_fail_low && !time_extended && !fixed_move_time && !play_fast && !rules().partner_board &&
            time_left > floor && time_budget < pass_time_limit && !modern_time_planned) {
            time_extended = 1;
            int old = time_budget;
            const long long extended = static_cast<long long>(time_budget) + allocate_time();
            time_budget = extended < pass_time_limit ? static_cast<int>(extended) : pass_time_limit;
            std::printf("Extended from %d to %d, time left %d\n", old, time_budget, time_left);
        } else {
            stop_search = 1;
            return 1;
        }
    }
    return 0;
}

template <class Switches>
int search_with(int alpha, int beta, int depth, int is_null) {
    // Step 1. Node entry: invariants, clock and input, repetition, suicide endgame tables
    if (const auto end = enter_node(alpha, beta)) return *end;
    const int alpha0 = alpha;

    // Step 2. Extensions on entry: check, recapture
    const int limit = search_depth_limit();
    const int in_chk = check_at[ply];
    int extended = entry_extension<Switches>(depth, in_chk, limit);

    // Step 3. Horizon
    if (depth <= 0 || ply >= limit) return horizon_score(alpha, beta, limit);

    // Step 4. Transposition table
    int threat = 0, null_ok = 1, hash_move = -1, score = 0;
    const int bound = probe_tt(&score, alpha, beta, &hash_move, &threat, &null_ok, depth);
    // While an iteration reports several lines, a root move searched with an
    // open window keeps it (as the modern profile's principal nodes do), so
    // that each line gets a variation of its own, not a table bound.
    const bool keeps_window = Switches::many_lines() && ply == 2 && beta - alpha > 1;
    if (keeps_window ? bound == EXACT : tt_bound_decides(bound, score, &alpha, &beta)) return score;
    hash_move = table_move(bound, hash_move);
    if (bound == TT_MISS) threat = 0;

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    int count = 0;
    bool listed = false;

    // Step 5. Losers move list (captures are compulsory)
    if (rules().legal_list_at_node) {
        int value;
        if (const auto end = list_losers_moves(list, in_chk, count, value)) return *end;
        listed = true;
    }

    // Step 6. Null move (or the threat extension)
    if (is_null || (phase == ENDGAME && depth > 6) || in_chk || !null_ok || following_pv || threat) {
        if (threat == 1) {
            threat_exts += 1;
            depth += 1;
            extended += 1;
        }
    } else if (captures_compulsory(list, count)) {
        // no null move where captures are compulsory
    } else if (auto cut = null_move<Switches>(alpha, beta, depth, threat, extended)) {
        return *cut;
    }

    // Step 7. Razoring and futility
    int best = -MATE;
    int fprune = 0, fmax = 0;
    if (phase != ENDGAME && rules().prune_by_eval && Switches::futility() && extended == 0)
        razor_and_futility(alpha, depth, best, fprune, fmax);

    // Step 8. Move list
    if (!listed) count = list_moves(list, depth);

    int legal_moves = 0;
    int no_legal_move = 1;
    int best_index = -1;

    if (count > 0) {
        // Step 9. Ordering
        order_moves_deferred(list, scores, exchange, count, hash_move);
        const int futility_weight = rules().capture_gain_doubled ? 2 : 1;
        const bool pawn_push_rules = !rules().drops;
        const uint32_t history_slot = static_cast<uint32_t>(game_ply + ply);  // child's ply index
        const bool eval_at_child = depth <= 2 || rules().legal_list_at_node;
        int loading = -1;  // the child whose loads were started one move ahead
        int first = 1;
        // Step 10. Move loop
        MovePicker picker(scores, count, list, exchange);
        for (;;) {
            // Step 10.1. Next move, its table loads started
            const int i = picker.next();
            if (i < 0) break;
            const Move& mv = list[i];
            start_loads_ahead(list, i, picker, loading, eval_at_child);
            // Step 10.2. Make the move; illegal ones do not count
            make_move(list, i);
            const int c = enter_child(list, i, in_chk, history_slot);
            if (c < 0) {
                unmake_move(list, i);
                continue;
            }
            // Step 10.3. Pawn-push extension
            int ext = 0;
            if (pawn_push_rules && depth <= 2 && !c) {
                const int p = board[mv.target];
                if ((p == WPAWN && rank_of[mv.target] >= 6) || (p == BPAWN && rank_of[mv.target] <= 3)) ext = 1;
            }
            // Step 10.4. Drop reduction and drop pruning
            bool pruned = false;
            if (mv.from == 0) {
                if (depth > 1 && !c && !in_chk && !following_pv && Switches::drop_reduction()) {
                    ext -= 1;
                    drop_reductions += 1;
                } else if (depth == 1 && !in_chk && Switches::drop_pruning()) {
                    const int w = count_attackers(mv.target, WHITE);
                    const int b = count_attackers(mv.target, BLACK);
                    pruned = white_to_move ? w > b : b > w;
                }
            }
            // Step 10.5. Futility pruning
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

            // Step 10.6. Principal-variation search of the move
            node_count += 1;
            const int d = depth - 1 + ext;
            int s;
            if (first) {
                s = -search_with<Switches>(-beta, -alpha, d, 0);
            } else {
                s = -search_with<Switches>(-alpha - 1, -alpha, d, 0);
                if (!stop_search && s != -ILLEGAL_SCORE && alpha < s && s < beta)
                    s = -search_with<Switches>(-beta, -s, d, 0);
            }
            legal_moves += 1;
            no_legal_move = 0;
            unmake_move(list, i);
            if (s > best) best = s;
            if (stop_search) return 0;
            // Step 10.7. A better move: a cutoff, or the new principal variation
            if (s > alpha) {
                if (s >= beta) {
                    int& h = history_table[mv.from][mv.target];
                    // Saturate: a long analysis could otherwise overflow the count.
                    h = h > INT_MAX - depth * depth ? INT_MAX : h + depth * depth;
                    if (mv.captured == EMPTY) update_killers(ply, mv);
                    return fail_high(s, alpha0, beta, i, threat, depth, first);
                }
                alpha = s;
                best_index = i;
                copy_pv(mv);
            }
            first = 0;
        }
        // Step 11. One reply: the stored entry extends the next visit
        if (legal_moves <= 1 && !rules().single_move_deepens && Switches::one_reply()) threat = 1;
    }

    // Step 12. No legal move (mate, stalemate or a win where captures are
    // compulsory), the fifty-move draw, or the result stored
    return node_result(no_legal_move, best, alpha0, beta, best_index, fprune, threat, depth);
}

template int search_with<SwitchesAsSet>(int alpha, int beta, int depth, int is_null);
template int search_with<DefaultSwitches>(int alpha, int beta, int depth, int is_null);

int search(int alpha, int beta, int depth, int is_null) {
    return default_switches_hold() ? search_with<DefaultSwitches>(alpha, beta, depth, is_null)
                                   : search_with<SwitchesAsSet>(alpha, beta, depth, is_null);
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
