#include "search/modern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"
#include "position/zobrist.h"
#include "search/ordering.h"
#include "search/qsearch.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/tt.h"
#include "stb/stb.h"

namespace {

constexpr uint32_t NULL_MOVE_KEY = 0xdeadbeefu;

// History of quiet moves by side, origin (the dropped piece's code for a
// drop: codes fall on frame squares, never an origin) and target; kept
// within +-HISTORY_MAX by the update rule.
constexpr int HISTORY_MAX = 16384;
int quiet_history[2][BOARD_SIZE][BOARD_SIZE];

// Continuation history: a quiet move's record after the move one ply and two
// plies before it, each move keyed by its piece and target square (key 0 for
// none, as after a null move).
constexpr int CONT_KEYS = 13 * 64;
int16_t cont_history[CONT_KEYS][CONT_KEYS];
// The key of the move that led to each ply's node.
int entry_key[MAX_PLY];

inline int cont_key(int piece, int square) {
    return square ? piece * 64 + (rank_of[square] - 1) * 8 + file_of[square] - 1 : 0;
}

// Static evaluation by ply, for "improving" (NO_EVAL in check).
constexpr int NO_EVAL = -MATE - 1;
int static_eval_at[MAX_PLY];

// Late-move reductions by depth and move number.
constexpr int LMR_DEPTHS = 64, LMR_MOVES = 64;
signed char lmr_table[LMR_DEPTHS][LMR_MOVES];

bool init_lmr() {
    for (int d = 1; d < LMR_DEPTHS; d++)
        for (int m = 1; m < LMR_MOVES; m++)
            lmr_table[d][m] = static_cast<signed char>(0.75 + std::log(d) * std::log(m) / 2.25);
    return true;
}
const bool lmr_ready = init_lmr();

// Per rule set: what the profile prunes and how hard.
struct Shape {
    bool forward_pruning;  // reverse futility, futility, move-count and exchange pruning
    bool null_move;
    int rfp_margin;        // per ply of depth
    int rfp_depth;
    int futility_base, futility_per_ply;
    int lmp_base;          // moves searched before move-count pruning: base + depth^2
    int lmp_depth;
    int null_base_r;       // null-move reduction: base + depth / null_depth_div (+ eval term)
    int null_depth_div;
    int null_eval_div;     // 0: no eval term
    int lmr_min_moves;     // fewer moves than this: no reductions
    int lmr_less;          // plies taken off every reduction
    bool threat_ext;       // extend when the null move shows a mate threat
    bool iir;              // internal iterative reduction
};

constexpr Shape NORMAL_SHAPE = {true, true, 80, 7, 100, 100, 3, 7, 3, 3, 200, 0, 0, false, true};
constexpr Shape DROPS_SHAPE = {true, true, 150, 5, 200, 150, 6, 6, 2, 4, 0, 0, 0, false, true};
constexpr Shape SUICIDE_SHAPE = {false, false, 0, 0, 0, 0, 0, 0, 0, 1, 0, MAX_MOVES + 1, 1, false, false};
// (Under the modern profile losers and giveaway are searched by the classic
// search, see search_child; this shape serves direct calls.)
constexpr Shape LOSERS_SHAPE = {false, true, 0, 0, 0, 0, 0, 0, 3, 3, 0, MAX_MOVES + 1, 1, false, false};

inline const Shape& shape_of(Variant v) {
    switch (v) {
    case CRAZYHOUSE:
    case BUGHOUSE: return DROPS_SHAPE;
    case SUICIDE: return SUICIDE_SHAPE;
    case LOSERS: return LOSERS_SHAPE;
    default: return NORMAL_SHAPE;
    }
}

inline int losers_mate(int r) { return r > 0 ? mate_at(ply) : mated_at(ply); }

inline void copy_pv(const Move& m) {
    Move* row = pv_table[ply];
    const Move* next = pv_table[ply + 1];
    row[ply] = m;
    int end = pv_len[ply + 1];
    for (int j = ply + 1; j < end; j++) row[j] = next[j];
    pv_len[ply] = end > ply + 1 ? end : ply + 1;
}

inline int move_key(const Move& m) { return cont_key(m.from == 0 ? m.promoted : board[m.from], m.target); }

inline void update_cont(int16_t* c, int key, int bonus) {
    int v = c[key];
    v += bonus - v * std::abs(bonus) / HISTORY_MAX;
    c[key] = static_cast<int16_t>(v);
}

// Whether the move may give check, by the geometry of its squares and the
// enemy king's alone (blockers ignored): false means it surely does not.
inline bool may_check(const Move& m) {
    const int k = white_to_move ? bking_loc : wking_loc;
    if (k <= 0 || k >= BOARD_SIZE || m.castled) return true;
    const int piece = m.from == 0 ? m.promoted : m.promoted ? m.promoted : board[m.from];
    const int df = file_of[k] - file_of[m.target], dr = rank_of[k] - rank_of[m.target];
    const int af = std::abs(df), ar = std::abs(dr);
    if (m.from != 0) {
        // A discovered check needs the origin on a line with the king.
        const int of = std::abs(file_of[k] - file_of[m.from]), orank = std::abs(rank_of[k] - rank_of[m.from]);
        if (of == 0 || orank == 0 || of == orank) return true;
    }
    switch (piece) {
    case WPAWN: return af == 1 && dr == 1;
    case BPAWN: return af == 1 && dr == -1;
    case WKNIGHT:
    case BKNIGHT: return (af == 1 && ar == 2) || (af == 2 && ar == 1);
    case WBISHOP:
    case BBISHOP: return af == ar;
    case WROOK:
    case BROOK: return af == 0 || ar == 0;
    case WQUEEN:
    case BQUEEN: return af == ar || af == 0 || ar == 0;
    case WKING:
    case BKING: return false;
    default: return true;
    }
}

inline bool is_quiet(const Move& m) { return m.captured == EMPTY && (m.from == 0 || m.promoted == 0); }

inline int& history_of(const Move& m) {
    const int from = m.from == 0 ? m.promoted : m.from;
    return quiet_history[white_to_move & 1][from][m.target];
}

// Moves the entry towards +-HISTORY_MAX by bonus, less the nearer it is.
inline void update_history(int& h, int bonus) { h += bonus - h * std::abs(bonus) / HISTORY_MAX; }

// The side to move has a piece other than pawns and king.
inline bool has_officers() {
    uint64_t set = side_pieces[white_to_move ? WHITE : BLACK];
    while (set) {
        const int n = __builtin_ctzll(set);
        set &= set - 1;
        const int p = board[pieces[n]];
        if (p != WPAWN && p != BPAWN && p != WKING && p != BKING) return true;
    }
    return false;
}

inline int null_search(int beta, int depth) {
    white_to_move ^= 1;
    ply += 1;
    fifty += 1;
    hash ^= NULL_MOVE_KEY;
    const int saved_ep = ep_square;
    ep_square = 0;
    check_at[ply] = 0;
    static_eval_at[ply] = NO_EVAL;
    path[ply] = Move{0, 0, EMPTY, 0, 0, 0};
    const int s = -search_modern(-beta, -beta + 1, depth, 1);
    hash ^= NULL_MOVE_KEY;
    fifty -= 1;
    ply -= 1;
    white_to_move ^= 1;
    ep_square = saved_ep;
    return s;
}

}  // namespace

void clear_modern_tables() {
    std::memset(quiet_history, 0, sizeof quiet_history);
    std::memset(cont_history, 0, sizeof cont_history);
    for (int p = 0; p < MAX_PLY; p++) static_eval_at[p] = NO_EVAL;
}

int search_child(int alpha, int beta, int depth) {
    // Losers and giveaway keep the classic search: the modern one measured
    // weaker there.
    const bool modern = search_profile == PROFILE_MODERN && variant != LOSERS && !(variant == SUICIDE && giveaway);
    return modern ? search_modern(alpha, beta, depth, 0) : search(alpha, beta, depth, 0);
}

int search_modern(int alpha, int beta, int depth, int is_null) {
    // (A strength limit's node cap is checked where it falls.)
    if (((node_count & CHECK_INTERVAL_MASK) == 0 || (strength_node_cap > 0 && node_count >= next_check)) &&
        check_time_and_input())
        return 0;

    pv_len[ply] = ply;
    if (is_draw()) return 0;

    if ((path[ply].captured != EMPTY || ply == 2) && variant == SUICIDE && num_pieces <= 3 && stb_loaded) {
        egtb_probes += 1;
        int r = stb_probe(white_to_move);
        if (r != STB_UNKNOWN) {
            egtb_hits += 1;
            return r == 0 ? 0 : r > 0 ? r + STB_SCORE : r - STB_SCORE;
        }
    }

    // Mate-distance pruning: no line from here beats a mate already found nearer the root.
    if (alpha < mated_at(ply)) alpha = mated_at(ply);
    if (beta > mate_at(ply + 1)) beta = mate_at(ply + 1);
    if (alpha >= beta) return alpha;

    const int limit = search_depth_limit();
    const int in_chk = check_at[ply];
    if (ply <= limit && in_chk && (ply <= 2 * iter_depth || depth <= 0)) {
        depth += 1;
        check_exts += 1;
    }

    if (depth <= 0 || ply >= limit) {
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

    const int alpha0 = alpha;
    const int target1 = path[ply].target;
    entry_key[ply] = target1 > 0 && target1 < BOARD_SIZE ? cont_key(board[target1], target1) : 0;
    int16_t* const cont1 = cont_history[entry_key[ply]];
    int16_t* const cont2 = cont_history[ply >= 3 ? entry_key[ply - 1] : 0];
    const bool pv_node = beta - alpha > 1;
    const Shape& sh = shape_of(variant);

    int threat = 0, null_ok = 1, hash_move = -1, score = 0;
    const int bound = probe_tt(&score, alpha, beta, &hash_move, &threat, &null_ok, depth);
    if (!pv_node && tt_bound_decides(bound, score, &alpha, &beta)) return score;
    if (pv_node && bound == EXACT) return score;
    if (bound == UPPER || bound == TT_MISS) hash_move = -1;
    if (hash_move == NO_MOVE) hash_move = -1;

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    int count = 0;
    bool listed = false;

    int static_eval = NO_EVAL;
    if (variant == LOSERS) {
        int r = eval();
        if (r == MATE || r == -MATE) return losers_mate(r);
        count = gen_losers_moves(list, in_chk);
        listed = true;
        if (!in_chk) static_eval = r;
    } else if (!in_chk && variant != SUICIDE) {
        static_eval = eval();
    }
    static_eval_at[ply] = static_eval;
    const bool improving = static_eval != NO_EVAL && ply >= 3 &&
                           (static_eval_at[ply - 2] == NO_EVAL || static_eval > static_eval_at[ply - 2]);

    const bool may_prune = !pv_node && !in_chk && !following_pv && static_eval != NO_EVAL;

    // Reverse futility: far enough above beta, a quiet move will not fall below it.
    if (may_prune && sh.forward_pruning && depth <= sh.rfp_depth && !is_mate_score(beta) &&
        static_eval - sh.rfp_margin * (depth - improving) >= beta)
        return static_eval;

    // Null move, reduced by depth and by how far the evaluation stands above beta.
    if (may_prune && sh.null_move && !is_null && null_ok && depth >= 2 && static_eval >= beta &&
        !is_mate_score(beta) && !(variant == LOSERS && count > 0 && list[0].captured != EMPTY) &&
        (variant != NORMAL || has_officers())) {
        int r = sh.null_base_r + depth / sh.null_depth_div;
        if (sh.null_eval_div) r += std::min(3, (static_eval - beta) / sh.null_eval_div);
        null_tries += 1;
        const int s = null_search(beta, depth - r);
        if (stop_search) return 0;
        if (s >= beta) {
            null_cuts += 1;
            const int v = is_mate_score(s) ? beta : s;
            store_tt(v, alpha, beta, NO_MOVE, 0, depth);
            return v;
        }
        if (sh.threat_ext && s < MATE_THREAT) {
            depth += 1;
            threat_exts += 1;
        }
    }

    // Internal iterative reduction: with no table move this node is likely
    // new and searched shallower first.
    if (sh.iir && hash_move < 0 && depth >= 4 && !in_chk) depth -= 1;

    if (!listed) {
        gen_moves(list);
        count = num_moves;
        if (variant == SUICIDE && count == 1) depth += 1;
    }

    int best = -MATE;
    int legal_moves = 0;
    int best_index = -1;
    int quiets[MAX_MOVES];
    int quiet_count = 0;

    if (count > 0) {
        order_moves_deferred(list, scores, exchange, count, hash_move);
        for (int i = 0; i < count; i++)
            if (i != hash_move && is_quiet(list[i])) {
                const int k = move_key(list[i]);
                scores[i] += (history_of(list[i]) + cont1[k] + cont2[k]) / 4;
            }
        const uint32_t history_slot = static_cast<uint32_t>(game_ply + ply);
        auto start_loads = [&](int k) {
            const uint32_t key = hash_after(list[k]);
            prefetch_tt(key);
            if (variant != SUICIDE) prefetch_ecache(key);
        };
        const Move k1 = killer1[ply], k2 = killer2[ply];
        const bool reduce = count >= sh.lmr_min_moves;
        const int lmp_limit = (sh.lmp_base + depth * depth) / (improving ? 1 : 2);
        int loading = -1;
        MovePicker picker(scores, count, list, exchange);
        for (;;) {
            const int i = picker.next();
            if (i < 0) break;
            const Move& mv = list[i];
            const bool quiet = is_quiet(mv);
            const bool prune_ok = may_prune && sh.forward_pruning && legal_moves > 0 && best > -MATE_BOUND;
            // Move-count pruning, and losing captures near the leaves.
            const bool late = prune_ok && quiet && depth <= sh.lmp_depth && legal_moves >= lmp_limit;
            const bool losing = prune_ok && !quiet && mv.captured != EMPTY && depth <= 5 &&
                                exchange[i] != SEE_PENDING && exchange[i] < -100 * depth;
            // A move that cannot check is pruned without being made (it is
            // not counted: pruning goes on once it starts at a node).
            if ((late || losing) && !may_check(mv)) {
                futility_prunes += 1;
                continue;
            }
            const bool is_killer = same_move(mv, k1) || same_move(mv, k2);
            const int mkey = quiet ? move_key(mv) : 0;
            const int hist = quiet ? history_of(mv) + cont1[mkey] + cont2[mkey] : 0;
            const bool prune_quiet = prune_ok && quiet && !is_killer;
            // The late-move reduction this move gets if it is searched.
            const int lmr_base =
                reduce ? lmr_table[std::min(depth, LMR_DEPTHS - 1)][std::min(legal_moves + 1, LMR_MOVES - 1)] : 0;
            const int lmr_depth = depth - 1 - lmr_base;
            // Futility, or else the exchange on the target square (a quiet
            // move that loses the piece), prunes the move unless it checks.
            const bool futile = prune_quiet && !late &&
                                ((lmr_depth <= 6 &&
                                  static_eval + sh.futility_base + sh.futility_per_ply * lmr_depth <= alpha) ||
                                 (lmr_depth < 3 && hist < -4000 * depth));
            const bool loses_piece = prune_quiet && !late && !futile && mv.from != 0 && lmr_depth <= 6 &&
                                     see(white_to_move, mv.target, mv.from) < -50 * lmr_depth;
            if (i != loading) start_loads(i);
            loading = picker.peek();
            if (loading >= 0) start_loads(loading);
            make_move(list, i);
            hash_history[history_slot] = hash;
            path[ply] = mv;
            if (!check_legal(list, i, in_chk)) {
                unmake_move(list, i);
                continue;
            }
            const int c = gives_check(list, i);
            check_at[ply] = c;
            // None of them prunes a check.
            if ((late || losing || futile || loses_piece) && !c) {
                futility_prunes += 1;
                legal_moves += 1;
                unmake_move(list, i);
                continue;
            }

            node_count += 1;
            legal_moves += 1;
            const int d = depth - 1;
            int s;
            if (legal_moves == 1) {
                s = -search_modern(-beta, -alpha, d, 0);
            } else {
                int r = 0;
                if (reduce && depth >= 3 && legal_moves > 1 + (pv_node ? 1 : 0) &&
                    (quiet || exchange[i] < 0)) {
                    r = lmr_base;
                    r -= sh.lmr_less;
                    if (pv_node) r -= 1;
                    if (!improving) r += 1;
                    if (c || in_chk) r -= 1;
                    if (is_killer) r -= 1;
                    if (quiet) r -= std::max(-2, std::min(2, hist / 12288));
                    if (r > d - 1) r = d - 1;
                    if (r < 0) r = 0;
                }
                s = -search_modern(-alpha - 1, -alpha, d - r, 0);
                if (!stop_search && r > 0 && s > alpha && s != -ILLEGAL_SCORE) s = -search_modern(-alpha - 1, -alpha, d, 0);
                if (!stop_search && s != -ILLEGAL_SCORE && alpha < s && s < beta) s = -search_modern(-beta, -alpha, d, 0);
            }
            unmake_move(list, i);
            if (stop_search) return 0;
            if (s > best) best = s;
            if (s > alpha) {
                best_index = i;
                if (s >= beta) {
                    if (quiet) {
                        const int bonus = std::min(16 * depth * depth + 32 * depth, 1600);
                        update_history(history_of(mv), bonus);
                        update_cont(cont1, mkey, bonus);
                        update_cont(cont2, mkey, bonus);
                        for (int q = 0; q < quiet_count; q++) {
                            const Move& o = list[quiets[q]];
                            const int k = move_key(o);
                            update_history(history_of(o), -bonus);
                            update_cont(cont1, k, -bonus);
                            update_cont(cont2, k, -bonus);
                        }
                        update_killers(ply, mv);
                    }
                    if (legal_moves == 1) first_fail_highs += 1;
                    fail_highs += 1;
                    store_tt(s, alpha0, beta, i, 0, depth);
                    return s;
                }
                alpha = s;
                copy_pv(mv);
            }
            if (quiet) quiets[quiet_count++] = i;
        }
    }

    if (legal_moves == 0) {
        const int outcome = no_move_outcome();
        const int s = outcome > 0 ? MATE - ply : (outcome < 0 ? ply - MATE : 0);
        store_tt(s, alpha0, beta, 0, 0, depth);
        return s;
    }
    if (fifty > 100) return 0;

    const int idx = best_index >= 0 ? best_index : NO_MOVE;
    store_tt(best, alpha0, beta, idx, 0, depth);
    return best;
}
