#include "search/modern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "eval/eval.h"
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
#include "search/search.h"
#include "search/tt.h"
#include "stb/stb.h"

namespace {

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

// A board square's number from 0 (a1) to 63 (h8).
int square64[BOARD_SIZE];

bool init_square64() {
    for (int s = 0; s < BOARD_SIZE; s++) square64[s] = (rank_of[s] - 1) * 8 + file_of[s] - 1;
    return true;
}
const bool square64_ready = init_square64();

inline int cont_key(int piece, int square) { return square ? piece * 64 + square64[square] : 0; }

// Static evaluation by ply, for "improving" (NO_EVAL in check).
constexpr int NO_EVAL = -MATE - 1;
int static_eval_at[MAX_PLY];

// Late-move reductions by depth and move number: base + ln(depth) ln(moves) / divisor.
constexpr int LMR_DEPTHS = 64, LMR_MOVES = 64;
constexpr double LMR_BASE = 0.75, LMR_DIVISOR = 2.25;
signed char lmr_table[LMR_DEPTHS][LMR_MOVES];

bool init_lmr() {
    for (int d = 1; d < LMR_DEPTHS; d++)
        for (int m = 1; m < LMR_MOVES; m++)
            lmr_table[d][m] = static_cast<signed char>(LMR_BASE + std::log(d) * std::log(m) / LMR_DIVISOR);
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

// Normal chess and the rule sets with drops (crazyhouse, bughouse): every
// pruning, a null move reduced by depth (and in normal chess by the
// evaluation), internal iterative reduction.
constexpr Shape make_pruning_shape(bool drops) {
    // The two values of a field: normal chess, drops (wider margins, as a
    // drop can change much).
    auto by = [drops](int normal, int with_drops) { return drops ? with_drops : normal; };
    Shape s{};
    s.forward_pruning = true;
    s.null_move = true;
    s.iir = true;
    s.rfp_margin = by(80, 150);
    s.rfp_depth = by(7, 5);
    s.futility_base = by(100, 200);
    s.futility_per_ply = by(100, 150);
    s.lmp_base = by(3, 6);
    s.lmp_depth = by(7, 6);
    s.null_base_r = by(3, 2);
    s.null_depth_div = by(3, 4);
    s.null_eval_div = by(200, 0);
    return s;
}

// Suicide: no forward pruning, no null move, no late-move reductions (no
// node has MAX_MOVES + 1 moves).
constexpr Shape make_suicide_shape() {
    Shape s{};
    s.null_depth_div = 1;
    s.lmr_min_moves = MAX_MOVES + 1;
    s.lmr_less = 1;
    return s;
}

// Losers: as suicide, with a null move. (Under the modern profile losers and
// giveaway are searched by the classic search, see search_child; this shape
// serves direct calls.)
constexpr Shape make_losers_shape() {
    Shape s = make_suicide_shape();
    s.null_move = true;
    s.null_base_r = 3;
    s.null_depth_div = 3;
    return s;
}

constexpr Shape NORMAL_SHAPE = make_pruning_shape(false);
constexpr Shape DROPS_SHAPE = make_pruning_shape(true);
constexpr Shape SUICIDE_SHAPE = make_suicide_shape();
constexpr Shape LOSERS_SHAPE = make_losers_shape();

// Numbers every rule set shares.
constexpr int NULL_MIN_DEPTH = 2;         // the null move's least depth
constexpr int NULL_EVAL_R_MAX = 3;        // at most this much more null reduction by the evaluation
constexpr int IIR_MIN_DEPTH = 4;          // internal iterative reduction from this depth
constexpr int ORDER_HISTORY_DIV = 4;      // a quiet move's history, divided by this, adds to its order score
constexpr int SEE_PRUNE_DEPTH = 5;        // losing captures pruned up to this depth ...
constexpr int SEE_CAPTURE_MARGIN = 100;   // ... when losing more than this per ply of depth
constexpr int FUTILITY_DEPTH = 6;         // futility and quiet exchange pruning up to this reduced depth
constexpr int HISTORY_PRUNE_DEPTH = 3;    // a quiet move with a bad history pruned below this reduced depth ...
constexpr int HISTORY_PRUNE_MARGIN = 4000;  // ... when its history is below minus this per ply of depth
constexpr int SEE_QUIET_MARGIN = 50;      // a quiet move losing more than this per reduced ply is pruned
constexpr int LMR_MIN_DEPTH = 3;          // late-move reductions from this depth
constexpr int LMR_HISTORY_DIV = 12288;    // a history this large changes the reduction by a ply ...
constexpr int LMR_HISTORY_MAX = 2;        // ... and by at most this many
// The history bonus of a cutoff: quad * depth^2 + linear * depth, at most max.
constexpr int HISTORY_BONUS_QUAD = 16, HISTORY_BONUS_LINEAR = 32, HISTORY_BONUS_MAX = 1600;

inline const Shape& shape_of(Variant v) {
    switch (v) {
    case CRAZYHOUSE:
    case BUGHOUSE: return DROPS_SHAPE;
    case SUICIDE: return SUICIDE_SHAPE;
    case LOSERS: return LOSERS_SHAPE;
    default: return NORMAL_SHAPE;
    }
}

inline int move_key(const Move& m) { return cont_key(m.from == 0 ? m.promoted : board[m.from], m.target); }

inline void update_cont(int16_t* c, int key, int bonus) {
    int v = c[key];
    v += bonus - v * std::abs(bonus) / HISTORY_MAX;
    c[key] = static_cast<int16_t>(v);
}

// Whether the move may give check, by the geometry of its squares and the
// enemy king's alone (blockers ignored): false means it surely does not.
// Castling and en passant (which empties a third square) may.
inline bool may_check(const Move& m) {
    const int k = white_to_move ? bking_loc : wking_loc;
    if (k <= 0 || k >= BOARD_SIZE || m.castled || m.ep) return true;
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

// In check: whether the move, not yet made, leaves the king attacked, as
// check_legal finds after making it (castling and en passant are left to
// it: false). The move is tried on the board squares alone.
inline bool stays_in_check(const Move& m) {
    if (m.castled || m.ep) return false;
    const int f = m.from, t = m.target;
    const int piece = f == 0 ? EMPTY : board[f];
    int k = white_to_move ? wking_loc : bking_loc;
    if (piece == WKING || piece == BKING) k = t;
    else if (k < A1 || k > H8 || board[k] == FRAME) return false;  // no king: any move is legal
    const int on_target = board[t];
    if (f != 0) board[f] = EMPTY;
    board[t] = f == 0 || m.promoted ? m.promoted : piece;
    const bool attacked = is_attacked(k, white_to_move ^ 1);
    board[t] = on_target;
    if (f != 0) board[f] = piece;
    return attacked;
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
    return search_null_move([&] {
        static_eval_at[ply] = NO_EVAL;
        path[ply] = Move{0, 0, EMPTY, 0, 0, 0};
        return -search_modern(-beta, -beta + 1, depth, 1);
    });
}

// The null move, reduced by depth and by how far the evaluation stands above
// beta. Returns the node's score when it ends the node (a cutoff, or a
// stop); a mate threat extends depth where the shape says so.
inline std::optional<int> null_move(int alpha, int beta, int& depth, int static_eval, const Shape& sh) {
    int r = sh.null_base_r + depth / sh.null_depth_div;
    if (sh.null_eval_div) r += std::min(NULL_EVAL_R_MAX, (static_eval - beta) / sh.null_eval_div);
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
    return std::nullopt;
}

// What a quiet move's histories add to its order score; history is the
// side to move's row of quiet_history.
inline int history_order_score(const int (*history)[BOARD_SIZE], const Move& m, const int16_t* cont1,
                               const int16_t* cont2) {
    const bool drop = m.from == 0;
    const int k = cont_key(drop ? m.promoted : board[m.from], m.target);
    return (history[drop ? m.promoted : m.from][m.target] + cont1[k] + cont2[k]) / ORDER_HISTORY_DIV;
}

// Quiet moves other than the table move are ordered further by their
// histories. The side's history row is taken once: the score stores could
// alias it, and the globals, for the compiler.
inline void order_by_history(const Move* list, int* scores, int count, int hash_move, const int16_t* cont1,
                             const int16_t* cont2) {
    const int (*const history)[BOARD_SIZE] = quiet_history[white_to_move & 1];
    for (int i = 0; i < count; i++)
        if (i != hash_move && is_quiet(list[i])) scores[i] += history_order_score(history, list[i], cont1, cont2);
}

// Whether the table entries of this search name moves by move_code rather
// than by their index in the move list: under the modern search with drops,
// whose lists are made in stages.
inline bool stores_move_codes() {
    return search_profile == PROFILE_MODERN && rule_set().modern_search && rules().drops;
}

// The index of the move that code names in list, or -1 (also for -1).
inline int index_of_code(const Move* list, int count, int code) {
    if (code < 0) return -1;
    const Move m = code_move(code);
    for (int i = 0; i < count; i++)
        if (same_move(list[i], m)) return i;
    return -1;
}

// The best good capture left among the captures (list order), taken as the
// move picker would take it (its exchange resolved first when pending, the
// earliest of equal scores), or -1 when none scores GOOD_CAPTURE_SCORE.
inline int next_good_capture(const Move* list, int* scores, int* exchange, const int* captures, int n) {
    for (;;) {
        int best = -1, best_score = GOOD_CAPTURE_SCORE - 1;
        for (int k = 0; k < n; k++) {
            const int i = captures[k];
            if (scores[i] > best_score) {
                best_score = scores[i];
                best = i;
            }
        }
        if (best < 0 || exchange[best] != SEE_PENDING) {
            if (best >= 0) scores[best] = USED_SCORE;
            return best;
        }
        resolve_exchange(list, scores, exchange, best);
    }
}

// The moves of a node in order, quiet moves by their histories. Outside the
// principal variation in stages, each only when the one before has not cut
// off: the table move, the good captures, then the others (the quiet moves
// scored only then). With a list generated beforehand (count >= 0, the table
// move an index into it) all stages order that list; else (count < 0, the
// table move a move code) each stage generates its own moves: the table move
// and the first two killers are tried, when pseudo-legal, before the
// captures and the quiet moves they are among are generated, the killers
// after the good captures.
class StagedMoves {
public:
    StagedMoves(Move* list, int* scores, int* exchange, int count, int hash_move, const int16_t* cont1,
                const int16_t* cont2)
        : list_(list), scores_(scores), exchange_(exchange), count_(count), hash_move_(hash_move), cont1_(cont1),
          cont2_(cont2), generates_(count < 0) {
        if (generates_) {
            count_ = 0;
            stage_ = TABLE_MOVE;
            return;
        }
        table_first_ = !following_pv && hash_move >= 0 && hash_move < count ? hash_move : -1;
        stage_ = following_pv ? ALL_MOVES : table_first_ >= 0 ? TABLE_MOVE : GOOD_CAPTURES;
        if (stage_ == ALL_MOVES) {
            order_moves_deferred(list, scores, exchange, count, hash_move);
            order_by_history(list, scores, count, hash_move, cont1, cont2);
            picker_.emplace(scores, count, list, exchange, true);
        } else if (stage_ == GOOD_CAPTURES) {
            capture_count_ = order_captures_deferred(list, scores, exchange, count, hash_move, captures_);
        } else {
            exchange[table_first_] = 0;
        }
    }

    // The next move's index, or -1 when none is left.
    int next() {
        if (generates_) return next_generated();
        int i = table_first_;
        table_first_ = -1;
        if (i < 0 && stage_ == TABLE_MOVE) {
            capture_count_ = order_captures_deferred(list_, scores_, exchange_, count_, hash_move_, captures_);
            scores_[hash_move_] = USED_SCORE;
            stage_ = GOOD_CAPTURES;
        }
        if (i < 0 && stage_ == GOOD_CAPTURES) {
            i = next_good_capture(list_, scores_, exchange_, captures_, capture_count_);
            if (i < 0) start_last_stage();
        }
        if (i < 0 && stage_ == ALL_MOVES) i = picker_->next();
        return i;
    }

    // The move the last stage would give next, as MovePicker::peek.
    int peek() const { return picker_ ? picker_->peek() : -1; }

    // From now on the quiet moves that cannot give check are pruned as they
    // come: those left are dropped at once, or when their stage begins
    // before they are scored (counted then); returns how many were dropped.
    int drop_quiets_without_check() {
        drop_late_ = true;
        if (!picker_) return 0;
        return picker_->drop_if([&](int i) { return is_quiet(list_[i]) && !may_check(list_[i]); });
    }

private:
    enum { TABLE_MOVE, GOOD_CAPTURES, KILLERS, ALL_MOVES };

    // The stages that generate their moves.
    int next_generated() {
        if (stage_ == TABLE_MOVE) {
            stage_ = GOOD_CAPTURES;
            if (hash_move_ >= 0) {
                Move m = code_move(hash_move_);
                if (pseudo_legal(m)) return add_tried(m);
            }
        }
        if (stage_ == GOOD_CAPTURES) {
            if (!generated_captures_) {
                generated_captures_ = true;
                const int start = count_;
                count_ = gen_captures(list_, start);
                capture_count_ = order_captures_deferred(list_, scores_, exchange_, start, count_,
                                                         tried_count_ ? &tried_[0] : nullptr, captures_, 0);
            }
            const int i = next_good_capture(list_, scores_, exchange_, captures_, capture_count_);
            if (i >= 0) return i;
            stage_ = KILLERS;
        }
        if (stage_ == KILLERS) {
            while (killer_ < 2) {
                Move k = killer_++ == 0 ? killer1[ply] : killer2[ply];
                if (is_no_move(k) || was_tried(k) || !pseudo_legal(k) || !is_quiet(k)) continue;
                return add_tried(k);
            }
            const int start = count_;
            count_ = gen_quiets(list_, start);
            for (int i = start; i < count_; i++) {
                scores_[i] = was_tried(list_[i]) ? USED_SCORE : QUIET_WAITING;
                exchange_[i] = 0;
            }
            start_last_stage();
        }
        return picker_->next();
    }

    // The quiet moves scored, the rest handed to the move picker.
    void start_last_stage() {
        if (drop_late_) {
            for (int i = 0; i < count_; i++)
                if (scores_[i] == QUIET_WAITING && is_quiet(list_[i]) && !may_check(list_[i])) {
                    scores_[i] = USED_SCORE;
                    futility_prunes += 1;
                }
        }
        const int (*const history)[BOARD_SIZE] = quiet_history[white_to_move & 1];
        order_quiets(list_, scores_, count_, [&](const Move& m) {
            return is_quiet(m) ? history_order_score(history, m, cont1_, cont2_) : 0;
        });
        stage_ = ALL_MOVES;
        picker_.emplace(scores_, count_, list_, exchange_, true);
    }

    bool was_tried(const Move& m) const {
        for (int j = 0; j < tried_count_; j++)
            if (same_move(m, tried_[j])) return true;
        return false;
    }

    // Appends a move tried ahead of its stage's generation; its index.
    int add_tried(const Move& m) {
        tried_[tried_count_++] = m;
        list_[count_] = m;
        scores_[count_] = USED_SCORE;
        exchange_[count_] = 0;
        return count_++;
    }

    Move* list_;
    int* scores_;
    int* exchange_;
    int count_;
    int hash_move_;
    const int16_t* cont1_;
    const int16_t* cont2_;
    const bool generates_;
    std::optional<MovePicker> picker_;
    int table_first_ = -1;
    int stage_;
    int captures_[MAX_MOVES];
    int capture_count_ = 0;
    bool generated_captures_ = false;
    int killer_ = 0;
    Move tried_[3];
    int tried_count_ = 0;
    bool drop_late_ = false;
};

// The late-move reduction of a move searched after the first, from the
// table's lmr_base, held within [0, d - 1].
inline int late_move_reduction(int lmr_base, int d, const Shape& sh, bool pv_node, bool improving, bool checks,
                               bool is_killer, bool quiet, int hist) {
    int r = lmr_base;
    r -= sh.lmr_less;
    if (pv_node) r -= 1;
    if (!improving) r += 1;
    if (checks) r -= 1;
    if (is_killer) r -= 1;
    if (quiet) r -= std::max(-LMR_HISTORY_MAX, std::min(LMR_HISTORY_MAX, hist / LMR_HISTORY_DIV));
    if (r > d - 1) r = d - 1;
    if (r < 0) r = 0;
    return r;
}

// A quiet move that cut off: its histories gain, those of the quiet moves
// searched before it (quiets) lose, and it becomes a killer.
inline void reward_quiet_cutoff(const Move* list, int i, const int* quiets, int quiet_count, int depth,
                                int16_t* cont1, int16_t* cont2) {
    const Move& mv = list[i];
    const int mkey = move_key(mv);
    const int bonus = std::min(HISTORY_BONUS_QUAD * depth * depth + HISTORY_BONUS_LINEAR * depth, HISTORY_BONUS_MAX);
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

}  // namespace

void clear_modern_tables() {
    std::memset(quiet_history, 0, sizeof quiet_history);
    std::memset(cont_history, 0, sizeof cont_history);
    for (int p = 0; p < MAX_PLY; p++) static_eval_at[p] = NO_EVAL;
}

int search_child(int alpha, int beta, int depth) {
    // Losers and giveaway keep the classic search: the modern one measured
    // weaker there.
    const bool modern = search_profile == PROFILE_MODERN && rule_set().modern_search;
    return modern ? search_modern(alpha, beta, depth, 0) : search(alpha, beta, depth, 0);
}

int table_move_index(const Move* list, int count, int stored) {
    if (stores_move_codes()) return stored == NO_MOVE ? -1 : index_of_code(list, count, stored);
    return stored >= 0 && stored < count ? stored : -1;
}

int search_modern(int alpha, int beta, int depth, int is_null) {
    // Step 1. Node entry: invariants, clock and input, repetition, suicide endgame tables
    if (const auto end = enter_node(alpha, beta)) return *end;

    // Step 2. Mate-distance pruning: no line from here beats a mate already found nearer the root
    if (alpha < mated_at(ply)) alpha = mated_at(ply);
    if (beta > mate_at(ply + 1)) beta = mate_at(ply + 1);
    if (alpha >= beta) return alpha;

    // Step 3. Check extension
    const int limit = search_depth_limit();
    const int in_chk = check_at[ply];
    if (ply <= limit && in_chk && (ply <= 2 * iter_depth || depth <= 0)) {
        depth += 1;
        check_exts += 1;
    }

    // Step 4. Horizon
    if (depth <= 0 || ply >= limit) return horizon_score(alpha, beta, limit);

    // Step 5. Node state: continuation histories, window, shape
    const int alpha0 = alpha;
    const int target1 = path[ply].target;
    entry_key[ply] = target1 > 0 && target1 < BOARD_SIZE ? cont_key(board[target1], target1) : 0;
    int16_t* const cont1 = cont_history[entry_key[ply]];
    int16_t* const cont2 = cont_history[ply >= 3 ? entry_key[ply - 1] : 0];
    const bool pv_node = beta - alpha > 1;
    const Shape& sh = shape_of(variant);

    // Step 6. Transposition table: principal nodes take an exact score only
    // (the table move a move code where stores_move_codes)
    int threat = 0, null_ok = 1, hash_move = -1, score = 0;
    const int bound = probe_tt(&score, alpha, beta, &hash_move, &threat, &null_ok, depth);
    if (pv_node ? bound == EXACT : tt_bound_decides(bound, score, &alpha, &beta)) return score;
    hash_move = table_move(bound, hash_move);

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    int count = 0;
    bool listed = false;

    // Step 7. Static evaluation (none in check), the losers move list
    int static_eval = NO_EVAL;
    if (rules().legal_list_at_node) {
        int value;
        if (const auto end = list_losers_moves(list, in_chk, count, value)) return *end;
        listed = true;
        if (!in_chk) static_eval = value;
    } else if (!in_chk && rules().prune_by_eval) {
        static_eval = eval();
    }
    KOLVO_CHECK(static_eval == NO_EVAL || (static_eval >= -MATE && static_eval <= MATE));
    static_eval_at[ply] = static_eval;
    const bool improving = static_eval != NO_EVAL && ply >= 3 &&
                           (static_eval_at[ply - 2] == NO_EVAL || static_eval > static_eval_at[ply - 2]);

    const bool may_prune = !pv_node && !in_chk && !following_pv && static_eval != NO_EVAL;

    // Step 8. Reverse futility: far enough above beta, a quiet move will not fall below it
    if (may_prune && sh.forward_pruning && depth <= sh.rfp_depth && !is_mate_score(beta) &&
        static_eval - sh.rfp_margin * (depth - improving) >= beta)
        return static_eval;

    // Step 9. Null move
    if (may_prune && sh.null_move && !is_null && null_ok && depth >= NULL_MIN_DEPTH && static_eval >= beta &&
        !is_mate_score(beta) && !captures_compulsory(list, count) && (!rules().null_needs_officers || has_officers())) {
        if (const auto cut = null_move(alpha, beta, depth, static_eval, sh)) return *cut;
    }

    // Step 10. Internal iterative reduction: with no table move this node is
    // likely new and searched shallower first
    if (sh.iir && hash_move < 0 && depth >= IIR_MIN_DEPTH && !in_chk) depth -= 1;

    // Step 11. Move list: with drops, outside the principal variation, made
    // stage by stage (see StagedMoves): there most quiet moves are drops,
    // which a cutoff before them need not generate and score
    const bool codes = stores_move_codes();
    const bool in_stages = codes && !listed && !following_pv;
    if (in_stages) {
        count = -1;
    } else {
        if (!listed) count = list_moves(list, depth);
        if (codes) hash_move = index_of_code(list, count, hash_move);
    }

    int best = -MATE;
    int legal_moves = 0;
    int best_index = -1;
    int quiets[MAX_MOVES];
    int quiet_count = 0;

    if (count != 0) {
        // Step 12. Ordering (see StagedMoves)
        StagedMoves picker(list, scores, exchange, count, hash_move, cont1, cont2);
        const uint32_t history_slot = static_cast<uint32_t>(game_ply + ply);
        const bool eval_at_child = rules().prune_by_eval;
        const Move k1 = killer1[ply], k2 = killer2[ply];
        // (A list made in stages has no count yet: only shapes that reduce at any count make one.)
        const bool reduce = in_stages ? sh.lmr_min_moves <= 0 : count >= sh.lmr_min_moves;
        const int lmp_limit = (sh.lmp_base + depth * depth) / (improving ? 1 : 2);
        int loading = -1;
        // Once move-count pruning holds (it goes on to the end of the node)
        // every quiet move that cannot check is pruned, whatever its order.
        bool late_from_here = false;
        // Step 13. Move loop
        for (;;) {
            // Step 13.1. Next move
            if (!late_from_here && may_prune && sh.forward_pruning && legal_moves >= lmp_limit && legal_moves > 0 &&
                best > -MATE_BOUND && depth <= sh.lmp_depth) {
                late_from_here = true;
                futility_prunes += picker.drop_quiets_without_check();
            }
            const int i = picker.next();
            if (i < 0) break;
            const Move& mv = list[i];
            const bool quiet = is_quiet(mv);
            // Step 13.2. Pruning decided before the move is made
            const bool prune_ok = may_prune && sh.forward_pruning && legal_moves > 0 && best > -MATE_BOUND;
            // Move-count pruning, and losing captures near the leaves.
            const bool late = prune_ok && quiet && depth <= sh.lmp_depth && legal_moves >= lmp_limit;
            const bool losing = prune_ok && !quiet && mv.captured != EMPTY && depth <= SEE_PRUNE_DEPTH &&
                                exchange[i] != SEE_PENDING && exchange[i] < -SEE_CAPTURE_MARGIN * depth;
            // A move that cannot check is pruned without being made (it is
            // not counted: pruning goes on once it starts at a node).
            if ((late || losing) && !may_check(mv)) {
                futility_prunes += 1;
                continue;
            }
            // In check, a move that stays in check is illegal: not made.
            if (in_chk && stays_in_check(mv)) continue;
            // The loads of this child's table slots start, and the next one's.
            start_loads_ahead(list, i, picker.peek(), loading, eval_at_child);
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
            const bool futile =
                prune_quiet && !late &&
                ((lmr_depth <= FUTILITY_DEPTH &&
                  static_eval + sh.futility_base + sh.futility_per_ply * lmr_depth <= alpha) ||
                 (lmr_depth < HISTORY_PRUNE_DEPTH && hist < -HISTORY_PRUNE_MARGIN * depth));
            const bool loses_piece = prune_quiet && !late && !futile && mv.from != 0 && lmr_depth <= FUTILITY_DEPTH &&
                                     see(white_to_move, mv.target, mv.from) < -SEE_QUIET_MARGIN * lmr_depth;
            // Step 13.3. Make the move; illegal ones do not count
            make_move(list, i);
            const int c = enter_child(list, i, in_chk, history_slot);
            if (c < 0) {
                unmake_move(list, i);
                continue;
            }
            // Step 13.4. None of the prunings prunes a check
            if ((late || losing || futile || loses_piece) && !c) {
                futility_prunes += 1;
                legal_moves += 1;
                unmake_move(list, i);
                continue;
            }

            // Step 13.5. Principal-variation search with late-move reductions
            node_count += 1;
            legal_moves += 1;
            const int d = depth - 1;
            int s;
            if (legal_moves == 1) {
                s = -search_modern(-beta, -alpha, d, 0);
            } else {
                const int r = reduce && depth >= LMR_MIN_DEPTH && legal_moves > 1 + (pv_node ? 1 : 0) &&
                                      (quiet || exchange[i] < 0)
                                  ? late_move_reduction(lmr_base, d, sh, pv_node, improving, c || in_chk, is_killer,
                                                        quiet, hist)
                                  : 0;
                KOLVO_CHECK(r == 0 || (r > 0 && r < d));
                s = -search_modern(-alpha - 1, -alpha, d - r, 0);
                if (!stop_search && r > 0 && s > alpha && s != -ILLEGAL_SCORE) s = -search_modern(-alpha - 1, -alpha, d, 0);
                if (!stop_search && s != -ILLEGAL_SCORE && alpha < s && s < beta) s = -search_modern(-beta, -alpha, d, 0);
            }
            unmake_move(list, i);
            if (stop_search) return 0;
            if (s > best) best = s;
            // Step 13.6. A better move: a cutoff (histories, killers), or the new principal variation
            if (s > alpha) {
                best_index = i;
                if (s >= beta) {
                    if (quiet) reward_quiet_cutoff(list, i, quiets, quiet_count, depth, cont1, cont2);
                    return fail_high(s, alpha0, beta, codes ? move_code(mv) : i, 0, depth, legal_moves == 1);
                }
                alpha = s;
                copy_pv(mv);
            }
            if (quiet) quiets[quiet_count++] = i;
        }
    }

    // Step 14. No legal move (mate, stalemate or a win where captures are
    // compulsory), the fifty-move draw, or the result stored
    const int stored = codes && best_index >= 0 ? move_code(list[best_index]) : best_index;
    return node_result(legal_moves == 0, best, alpha0, beta, stored, 0, 0, depth);
}
