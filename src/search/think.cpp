#include "search/think.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "partner/partner.h"
#include "platform/clock.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/modern.h"
#include "search/output.h"
#include "search/report.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"

int legal_root_moves;
int root_best_score;
int root_best_index;
int root_fail_low;
int root_incomplete;
long root_move_nodes[MAX_MOVES];
int root_lost[MAX_MOVES];
int all_root_lost;
int root_moves_left;
char root_move_text[ROOT_MOVE_TEXT_SIZE];
signed char completed_depth;
char pv_text[PV_TEXT_SIZE];
int restarts;
int multi_pv;

namespace {

// Tuned numbers of the root driver.
// Aspiration windows: half-width around the previous score, and the wider
// window after a failure (variant scores swing more).
constexpr int ASPIRATION_NORMAL = 35, ASPIRATION_VARIANTS = 100;
constexpr int ASPIRATION_WIDE_NORMAL = 350, ASPIRATION_WIDE_VARIANTS = 600;
// Mates within this many plies are announced (kibitz, or told to the partner).
constexpr int MATE_TOLD = mate_at(400);
// A move played without a search (only move, book) banks the increment in
// centiseconds.
constexpr int CS_PER_SECOND = 100;
// The books are asked up to this ply of the game.
constexpr int BOOK_PLIES = 40;
// Budgets: pondering has no limit of its own, fast play at most this much,
// and a restart gets RESTART_SHARE * budget / (restarts + 1).
constexpr int PONDER_BUDGET = 999999;
constexpr int FAST_BUDGET = 40;
constexpr double RESTART_SHARE = 2.0;
// Learned positions are loaded only for budgets above this.
constexpr int LEARN_LOAD_BUDGET = 50;
// The proof-number search takes this share of the budget; in suicide only
// with more pieces than the endgame tables hold.
constexpr double PN_SHARE = 0.3333333333333333;
constexpr int PN_SUICIDE_PIECES = 3;
// Iterations 1 and 2 always run, whatever the time.
constexpr int ALWAYS_ITERATED = 2;
// A move refuted by the proof-number check restarts the think, this often at most.
constexpr int MAX_RESTARTS = 10;
// Every move loses the piece that mates the partner (its "---" tell weighs
// it at 50000): the score lies between these.
constexpr int LOSES_MATING_PIECE_LOW = -60000, LOSES_MATING_PIECE_HIGH = -40000;
// Positions are learned from iterations at least this deep.
constexpr int LEARN_MIN_DEPTH = 3;
// Modern time management: the best move is obvious once it has held for
// this many iterations with at least this share of the root's nodes.
constexpr int OBVIOUS_ITERATIONS = 8;
constexpr double OBVIOUS_NODE_SHARE = 0.9;
// The score of the previous move counts for a fall when it was searched
// this many plies before (the same side's last move).
constexpr int SAME_SIDE_PLIES = 2;

// The modern profile's own time plan for this move (soft limit from the
// pass start), and what the iterations make of it.
struct ModernTime {
    bool active = false;
    int soft = 0;
    double best_changes = 0;
    int stable_iterations = 0;
    Move last_best = dummy_move;
};
ModernTime modern_time;
// The score of Kolvo's last searched move, and the game ply it was at.
int last_move_score, last_move_ply = -1;
// True until the first pass of a think has its budget.
bool first_pass;

// Losers: a side left with its king alone has won, so there is no move to
// choose. The result is set unless this is a ponder search.
bool bare_king_ended_game() {
    const int winner = losers_bare_king_winner();
    if (winner < 0) return false;
    if (!pondering) game_result = winner == WHITE ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
    return true;
}

void copy_pv_to_root(const Move& m) {
    int len = pv_len[2];
    if (len < 2) len = 2;
    if (len > MAX_PLY) len = MAX_PLY;
    pv_table[1][1] = m;
    for (int j = 2; j < len; j++) pv_table[1][j] = pv_table[2][j];
    pv_len[1] = len;
}

// Counts the legal root moves; returns the index of the last legal one (-1
// if none). In losers captures are compulsory.
int count_legal_root_moves(Move* list) {
    captures = rules().legal_list_at_node ? 1 : 0;
    int last = -1;
    for (int pass = 0; pass < 2; pass++) {
        gen_moves(list);
        int count = num_moves;
        int checked = in_check();
        legal_root_moves = 0;
        for (int i = 0; i < count; i++) {
            make_move(list, i);
            if (check_legal(list, i, checked) && root_move_allowed(list[i])) {
                legal_root_moves += 1;
                last = i;
            }
            unmake_move(list, i);
        }
        if (!rules().legal_list_at_node || legal_root_moves > 0 || captures == 0) break;
        captures = 0;
    }
    return last;
}

void whisper_summary(int score, double seconds) {
    long nps = seconds > 0 ? static_cast<long>(static_cast<double>(node_count) / seconds) : 0;
    report_chat(CHAT_WHISPER,
                "d%d %+.2f %sn: %ld qp: %.0f%% fh: %.0f%% c-x: %d r-x: %d 1-x: %d egtb: %d "
                "time: %.2f nps: %ld",
                completed_depth, score * 0.01, pv_text, static_cast<long>(node_count),
                static_cast<double>(qnode_count) * 100 / (static_cast<double>(node_count) + 1),
                static_cast<double>(first_fail_highs) * 100 / (static_cast<double>(fail_highs) + 1),
                static_cast<int>(check_exts), static_cast<int>(recapture_exts), static_cast<int>(threat_exts),
                static_cast<int>(egtb_hits), elapsed_cs(read_clock(), search_start) * 0.01, nps);
}

const char* const PHASE_TEXT[] = {"Opening phase.\n", "Middlegame phase.\n", "Endgame phase.\n"};

// ---- several lines (MultiPV) ----

// Moves of a line kept beyond its root move.
constexpr int LINE_PLIES = 64;

// One line of a multi-line iteration: its root move, score and variation
// (pv_table row 1 form: moves 1 .. len - 1).
struct RootLine {
    Move move;
    int score;
    int index;  // in the root list
    int len;
    Move pv[LINE_PLIES + 1];
};
RootLine root_lines[MAX_MULTI_PV];
int root_line_count;

// Root moves the current root search leaves out: the lines already found
// in this iteration.
Move excluded_moves[MAX_MULTI_PV];
int excluded_count;
// Set while the lines of an iteration are searched: the root search then
// prints nothing, the lines are printed once they are all known.
bool quiet_root;

bool root_move_excluded(const Move& m) {
    for (int i = 0; i < excluded_count; i++)
        if (same_move(m, excluded_moves[i])) return true;
    return false;
}

void save_line(RootLine& l, const Move& m) {
    l.move = m;
    l.score = root_best_score;
    l.index = root_best_index;
    // A line met in the table of an earlier line has no variation of its
    // own: it takes the table's when the reporter shows it so (otherwise
    // the line is shown with the table's moves apart).
    if (reporter->lines_take_table_moves()) extend_pv_from_table(LINE_PLIES + 1);
    int len = pv_len[1];
    if (len > LINE_PLIES + 1) len = LINE_PLIES + 1;
    if (len < 2) {
        len = 2;
        l.pv[1] = m;
    }
    for (int j = 1; j < len; j++) l.pv[j] = pv_table[1][j];
    l.len = len;
}

// Puts a line's variation into pv_table row 1 (where the printers and the
// move ordering read it).
void load_line(const RootLine& l) {
    for (int j = 1; j < l.len; j++) pv_table[1][j] = l.pv[j];
    pv_len[1] = l.len;
}

void print_root_lines() {
    if (root_line_count == 0) print_pv_line(root_best_score);  // a drawn root: no move
    for (int k = 0; k < root_line_count; k++) {
        load_line(root_lines[k]);
        print_line_of_many(k + 1, root_lines[k].score);
    }
    if (root_line_count > 0) load_line(root_lines[0]);
}

// ---- root_search, in steps ----

// A root repeated for the third time ends the game (unless the loop decides,
// while pondering or analysing); a placement repeated with other castling
// rights or hands is searched, as no interface would accept the claim.
bool root_is_draw() {
    if (is_draw() && claimable_repetition()) {
        root_best_score = 0;
        pv_len[1] = 0;
        // While pondering or analysing the game result is the loop's business.
        if (!pondering) game_result = RESULT_REPETITION;
        return true;
    }
    return false;
}

// The root's check (a ply more) and its moves in order; returns their count.
int root_moves(Move* list, int* scores, int* exchange, int& depth, int& checked) {
    pv_len[1] = 1;
    hash_history[game_ply] = hash;
    checked = in_check();
    if (checked) {
        check_exts += 1;
        depth += 1;
    }
    check_at[1] = checked;

    const int count = gen_rule_moves(list, checked);
    following_pv = 1;
    order_moves(list, scores, exchange, count, -1);
    return count;
}

// Root move i (made) is counted and named for the status line: taken back
// for its notation, then made again.
void name_root_move(Move* list, int i, int legal_started) {
    unmake_move(list, i);
    root_moves_left = legal_root_moves - legal_started;
    move_to_san(root_move_text, list[i]);
    make_move(list, i);
}

// The bonus of the root move under search (strength limit; 0 without).
int root_bonus_now;
// Scores beyond this size (mates, table results) take no bonus.
constexpr int BONUS_SCORE_LIMIT = 20000;

int with_bonus(int score) { return score > -BONUS_SCORE_LIMIT && score < BONUS_SCORE_LIMIT ? score + root_bonus_now : score; }
int without_bonus(int bound) {
    const int b = bound - root_bonus_now;
    return b > -BONUS_SCORE_LIMIT && b < BONUS_SCORE_LIMIT ? b : bound;
}

// The root's score of the made root move searched with the root's window
// (alpha, beta): the child's score with the move's bonus.
int root_child(int alpha, int beta, int d) {
    if (root_bonus_now == 0) return -search_child(-beta, -alpha, d);
    const int lo = without_bonus(alpha);
    int hi = without_bonus(beta);
    if (hi <= lo) hi = lo + 1;
    return with_bonus(-search_child(-hi, -lo, d));
}

// Searches root move i (made) with the window; a first move (or an early
// iteration) gets the full window, the others a null window first. Returns
// its score; best and root_best_* follow the re-searches.
int search_root_move(Move* list, int i, int alpha, int beta, int d, int first, Move& best) {
    int score;
    int shows_lines = !quiet_root && !(post_thinking == 0 && program_attached);

    if (first || iter_depth < 2) {
        score = root_child(alpha, beta, d);
        if (!stop_search && shows_lines && iter_depth >= 2) {
            if (score >= beta) {
                copy_pv_to_root(list[i]);
                print_fail_high(score, &list[i]);
            } else if (score > alpha) {
                copy_pv_to_root(list[i]);
                print_pv_line(score);
            } else {
                root_fail_low = 1;
                print_fail_low(score, &list[i]);
            }
        }
    } else {
        score = root_child(alpha, alpha + 1, d);
        if (alpha < score && score < beta && !stop_search) {
            if (!quiet_root) print_fail_high_hint(score, &list[i]);
            Move kept_best = best;
            int kept_index = root_best_index;
            best = list[i];
            if (score > root_best_score) {
                root_best_score = score;
                root_best_index = i;
            }
            score = root_child(score, beta, d);
            if (score > alpha && !stop_search) {
                root_best_index = i;
                root_fail_low = 0;
                root_best_score = score;
                best = list[i];
                if (iter_depth >= 2) copy_pv_to_root(list[i]);
            } else {
                best = kept_best;
                root_best_index = kept_index;
            }
        }
        if (score >= beta && !stop_search && !quiet_root) print_fail_high(score, &list[i]);
    }
    return score;
}

// A root move that raised alpha: killers and history as at a cutoff.
void reward_root_move(const Move& m, int depth) {
    update_killers(1, m);
    int from = m.from, target = m.target;
    if (from >= 0 && from < BOARD_SIZE && target >= 0 && target < BOARD_SIZE)
        history_table[from][target] += depth * depth;
}

// After the list: no legal move ends the game (mate, stalemate, or a win in
// the capture variants), and so does the fifty-move rule.
Move root_game_end(int no_legal, const Move& best) {
    if (no_legal) {
        if (!pondering) {
            const int outcome = no_move_outcome();
            const int white_wins = white_to_move ? outcome > 0 : outcome < 0;
            game_result = outcome == 0 ? RESULT_DRAW : (white_wins ? RESULT_WHITE_MATES : RESULT_BLACK_MATES);
        }
        return best;
    }
    if (!pondering && fifty_move_draw()) {
        game_result = RESULT_FIFTY;
        root_best_score = 0;
        pv_len[1] = 0;
        return dummy_move;
    }
    return best;
}

// ---- think, in steps ----

// What one pass of think carries from step to step.
struct Pass {
    Move list[MAX_MOVES];  // this pass's root moves, in root_search's order
    int root_count = 0;
    Move fallback = dummy_move;  // the last legal move
    Move best = dummy_move;
    int prev = 0;  // the score of the last adopted iteration
    bool iterations_skipped = false;
    long iter_start_ms = 0;
    double iter_seconds = 0;
    int score = 0;  // the pass's final score
};

void reset_statistics() {
    ply = 1;
    pn_forced_win = 0;
    reset_search_stats();
    completed_depth = 0;
    root_best_index = -1;
}

// Pending input cancels a ponder search or analysis; a bare king in losers
// has ended the game.
std::optional<Move> cancelled_or_over() {
    // A status request answered by this poll reports from now, not from the last search.
    search_start = read_clock();
    if ((analyze_mode || pondering) && input_pending()) return dummy_move;

    search_start = read_clock();
    if (bare_king_ended_game()) return dummy_move;
    return std::nullopt;
}

std::optional<Move> single_legal_move(Pass& p) {
    Move* list = p.list;
    Move& fallback = p.fallback;
    int last_legal = count_legal_root_moves(list);
    p.root_count = num_moves;
    fallback = last_legal >= 0 ? list[last_legal] : dummy_move;
    if (!rules().partner_board && !pondering && legal_root_moves == 1) {
        bank_time(static_cast<long long>(CS_PER_SECOND) * tc_increment);
        return fallback;
    }
    return std::nullopt;
}

std::optional<Move> book_move() {
    if (restarts == 0 && book_ply < BOOK_PLIES && !analyze_mode && !pondering && books_enabled &&
        search_move_count == 0 && multi_pv <= 1) {
        Move m = choose_book_move();
        if (m.target == 0) m = probe_binbook();
        if (m.target != 0) {
            reporter->book_move(m);
            bank_time(static_cast<long long>(CS_PER_SECOND) * tc_increment);
            return m;
        }
    }
    return std::nullopt;
}

// Whether the proof-number search takes part here (not where the endgame
// tables hold the position).
bool proof_search_applies() {
    return rules().proof_search && (!stb_rules_apply() || num_pieces > PN_SUICIDE_PIECES);
}

// Whether the proof-number check of the chosen move follows the search.
bool move_check_follows() { return !pondering && search_move_count == 0 && proof_search_applies(); }

// The modern profile plans its own time under a clock (not in bughouse,
// whose time follows the partner, nor where the classic search plays).
bool modern_time_applies() {
    return search_profile == PROFILE_MODERN && rule_set().modern_time_plan && !pondering && !analyze_mode &&
           !fixed_move_time && !play_fast;
}

void plan_modern_time() {
    int moves_to_go = 0;
    if (moves_per_tc > 0) {
        // Unless sent with the clock, the control repeats every moves_per_tc moves of the game.
        moves_to_go =
            clock_rules.moves_to_go_sent ? moves_per_tc : moves_per_tc - (game_ply / SAME_SIDE_PLIES) % moves_per_tc;
    }
    const int base = 6000 * tc_minutes + 100 * tc_seconds;
    const TimePlan plan = modern_time_plan(time_left, tc_increment_cs, moves_to_go, base, move_overhead_cs());
    modern_time = ModernTime();
    modern_time.active = true;
    modern_time_planned = 1;
    modern_time.soft = plan.soft;
    time_budget = plan.hard;
}

void phase_and_time() {
    compute_phase();
    if (phase >= OPENING && phase <= ENDGAME) std::printf("%s", PHASE_TEXT[phase]);

    modern_time.active = false;
    modern_time_planned = 0;
    if (pondering) time_budget = ponder_limit > 0 ? ponder_limit : PONDER_BUDGET;
    // (The overhead comes off a time that bounds the whole move; "st" is kept as given.)
    else if (fixed_move_time)
        time_budget = clock_rules.fixed_time_whole ? less_overhead(fixed_move_time) : fixed_move_time;
    else if (play_fast) {
        int t = allocate_time();
        time_budget = less_overhead(t < FAST_BUDGET ? t : FAST_BUDGET);
    } else if (modern_time_applies()) {
        plan_modern_time();
    } else {
        time_budget = less_overhead(allocate_time());
    }
    // The first pass sets the ceiling of the whole move; the passes after a
    // restart share what is left of it.
    if (first_pass) {
        first_pass = false;
        move_start = search_start;
        if (pondering || analyze_mode) move_ceiling = MOVE_UNLIMITED;
        else if (modern_time.active) move_ceiling = time_budget;
        else move_ceiling = move_ceiling_for(time_budget, fixed_move_time != 0, time_left);
    }
    if (restarts > 0) time_budget = static_cast<int>(RESTART_SHARE * time_budget / (restarts + 1));
    time_budget = pass_budget(time_budget, move_time_left(search_start), move_check_follows());
    pass_time_limit = pass_budget(MOVE_UNLIMITED - 1, move_time_left(search_start), move_check_follows());
    std::printf("Time for move : %d\n", time_budget);
    if (search_profile == PROFILE_MODERN) std::printf("Search profile : modern\n");
}

// First pass only: the deep table and the lost-move marks are cleared, and
// suicide and losers ask the proof-number search.
void proof_number_search() {
    if (restarts == 0) {
        clear_tt_deep();
        std::memset(root_lost, 0, sizeof root_lost);
        all_root_lost = 0;
        if (!pondering && search_move_count == 0 && multi_pv <= 1 && proof_search_applies()) {
            pn_time_budget = static_cast<int>(time_budget * PN_SHARE);
            pn_think();
        } else {
            pn_move = dummy_move;
        }
    }
}

// The re-searches after the aspiration window failed low or high; returns
// the move of the last one.
Move resolve_window(Move m, int w, Move& best, int& prev) {
    root_fail_low = root_best_score <= prev - w ? 1 : 0;
    int wide = rules().wide_margins ? ASPIRATION_WIDE_VARIANTS : ASPIRATION_WIDE_NORMAL;
    int s = root_best_score;
    if (s <= prev - w && !stop_search) {
        m = root_search(s - wide, s, iter_depth);
        int s2 = root_best_score;
        if (s2 > s - wide) {
            if (!stop_search) root_fail_low = 0;
            if (s2 >= s && !stop_search) {
                m = root_search(-MATE, MATE, iter_depth);
                if (!stop_search) root_fail_low = 0;
            }
        }
        if (s2 <= s - wide && !stop_search) {
            m = root_search(-MATE - 1, s2, iter_depth);
            if (!stop_search) root_fail_low = 0;
        }
    } else if (s >= prev + w && !stop_search) {
        best = m;
        prev = s;
        m = root_search(s - 1, s + wide, iter_depth);
        int s2 = root_best_score;
        if (s2 >= s + wide && !stop_search) {
            best = m;
            prev = s2;
            m = root_search(s2 - 1, MATE + 1, iter_depth);
        } else if (s2 <= s - 1 && !stop_search) {
            root_fail_low = 1;
        }
    }
    return m;
}

// One iteration of several lines: the best root move with the full window,
// then the best of the others, and so on; the lines sorted best first, the
// first one left in pv_table row 1 and root_best_*. Returns its move (or,
// when the first search was stopped, what root_search returned).
Move search_root_lines() {
    const int previous = root_line_count;
    int wanted = multi_pv < legal_root_moves ? multi_pv : legal_root_moves;
    if (wanted < 1) wanted = 1;
    root_line_count = 0;
    excluded_count = 0;
    quiet_root = true;
    Move m = dummy_move;
    for (int k = 0; k < wanted; k++) {
        // The move ordering follows this line's variation of the last iteration.
        if (k < previous && !root_move_excluded(root_lines[k].move)) load_line(root_lines[k]);
        else pv_table[1][1] = dummy_move;
        m = root_search(-MATE - 1, MATE + 1, iter_depth);
        if (game_result != RESULT_NONE || is_no_move(m)) break;
        // A stopped search counts only as the first line (as far as it got).
        if (stop_search && (k > 0 || root_incomplete)) break;
        save_line(root_lines[root_line_count++], m);
        excluded_moves[excluded_count++] = m;
        if (stop_search) break;
    }
    quiet_root = false;
    excluded_count = 0;
    if (root_line_count == 0) return m;

    // Best first; a later search may have scored above an earlier one.
    for (int i = 1; i < root_line_count; i++) {
        RootLine l = root_lines[i];
        int j = i;
        for (; j > 0 && root_lines[j - 1].score < l.score; j--) root_lines[j] = root_lines[j - 1];
        root_lines[j] = l;
    }
    load_line(root_lines[0]);
    root_best_score = root_lines[0].score;
    root_best_index = root_lines[0].index;
    root_incomplete = 0;
    root_fail_low = 0;
    return root_lines[0].move;
}

// The time after which no new iteration starts: a share of the budget, all
// of a fixed time that bounds the whole move, or the modern plan's soft
// limit scaled by how the iterations went.
double iteration_time_limit() {
    if (modern_time.active) {
        const bool same_side_before = last_move_ply >= 0 && game_ply == last_move_ply + SAME_SIDE_PLIES;
        const int drop = same_side_before ? last_move_score - root_best_score : 0;
        return modern_time.soft * modern_time_factor(modern_time.best_changes, drop,
                                                     modern_time.stable_iterations >= OBVIOUS_ITERATIONS);
    }
    return iteration_limit(time_budget);
}

// The share of the root's nodes that went to the best move in the last
// root search.
double best_move_node_share() {
    if (root_best_index < 0 || root_best_index >= MAX_MOVES) return 0;
    long all = 0;
    for (int i = 0; i < MAX_MOVES; i++) all += root_move_nodes[i];
    return all > 0 ? static_cast<double>(root_move_nodes[root_best_index]) / static_cast<double>(all) : 0;
}

// After an adopted iteration: how often the best move changed lately, and
// for how long it has held with nearly all the nodes.
void follow_best_move(const Move& best) {
    if (!modern_time.active) return;
    const bool changed = !is_no_move(modern_time.last_best) && !same_move(best, modern_time.last_best);
    modern_time.best_changes = modern_time.best_changes * 0.5 + (changed ? 1 : 0);
    if (changed || best_move_node_share() < OBVIOUS_NODE_SHARE) modern_time.stable_iterations = 0;
    else modern_time.stable_iterations += 1;
    modern_time.last_best = best;
}

// The iterations with aspiration windows; a value when the pass ends here.
std::optional<Move> iterate(Pass& p) {
    Move& best = p.best;
    int& prev = p.prev;
    clear_search_tables();
    root_best_score = 0;
    root_line_count = 0;
    const bool many_lines = multi_pv > 1;
    iter_depth = 1;
    while (iter_depth <= max_depth) {
        if (elapsed_cs(read_clock(), search_start) > iteration_time_limit() && iter_depth > ALWAYS_ITERATED)
            break;
        root_fail_low = 0;
        int w = rules().wide_margins ? ASPIRATION_VARIANTS : ASPIRATION_NORMAL;
        Move m;
        if (many_lines) {
            m = search_root_lines();
            if (game_result != RESULT_NONE) break;
        } else {
            m = root_search(prev - w, prev + w, iter_depth);
            if (game_result != RESULT_NONE) break;

            m = resolve_window(m, w, best, prev);
            if (game_result != RESULT_NONE) break;
        }

        if (iter_depth > 1 && input_pending()) {
            if (pondering) return dummy_move;
            if (!play_fast) break;
        }

        if (!root_incomplete && !root_fail_low) {
            if (root_best_score == -MATE) return dummy_move;
            best = m;
            prev = root_best_score;
            pv_to_text();
            if (!stop_search) completed_depth = static_cast<signed char>(iter_depth);
            if (!stop_search) follow_best_move(best);
            if (iter_depth >= 2) {
                if (many_lines) print_root_lines();
                else print_pv_line(root_best_score);
            }
            if (root_best_score > MATE_BOUND && MATE - root_best_score < iter_depth) break;
        }
        if (stop_search) break;
        for (int p = 0; p < MAX_PLY; p++) killer1_hits[p] = killer2_hits[p] = killer3_hits[p] = 0;
        iter_depth += 1;
    }
    return std::nullopt;
}

// A move decided by the proof-number search is played as it is; otherwise
// the iterations choose.
std::optional<Move> proof_number_move_or_iterations(Pass& p) {
    p.iter_start_ms = process_clock_ms();

    if (game_result != RESULT_NONE && is_no_move(pn_move)) return pn_move;
    if ((pn_forced_win || game_result != RESULT_NONE) && !is_no_move(pn_move) && !analyze_mode) {
        p.best = pn_move;
        p.iterations_skipped = true;
        return std::nullopt;
    }
    return iterate(p);
}

// Suicide and losers check the chosen move with a proof-number search; a
// refuted one is marked lost and the think restarts (true).
bool chosen_move_refuted(Pass& p) {
    Move* list = p.list;
    Move& best = p.best;
    p.iter_seconds = (process_clock_ms() - p.iter_start_ms) * 0.001;
    if (!pn_forced_win) {
        Move saved = best;
        // (Left out when the interface chose the moves to search.)
        if (rules().proof_search && game_result == RESULT_NONE && !all_root_lost && !pondering &&
            search_move_count == 0) {
            pn_refuted = 0;
            // The check, and a restart, only within what is left of the move's time.
            const int pass_pn_budget = pn_time_budget;
            const int left = move_time_left(read_clock());
            if (pn_time_budget > left) pn_time_budget = left > 0 ? left : 0;
            best = pn_check_move(best);
            pn_time_budget = pass_pn_budget;
            if (restarts < MAX_RESTARTS && pn_refuted && move_time_left(read_clock()) > 0) {
                restarts += 1;
                int marked = 0;
                // list still holds this pass's root moves, in root_search's order.
                for (int i = 0; i < p.root_count; i++) {
                    if (same_move(list[i], saved)) root_lost[i] = 1;
                    marked += root_lost[i];
                }
                if (marked >= legal_root_moves) all_root_lost = 1;
                return true;
            }
        }
        // A refutation without another move to offer keeps the searched one.
        if (all_root_lost || is_no_move(best)) best = saved;
    }
    return false;
}

void report_restarts(const Move& best) {
    if (restarts > 0 && program_attached) {
        // (No move when input stopped the last pass before it had one.)
        if (!is_no_move(best)) {
            char san[32];
            move_to_san(san, best);
            report_chat(CHAT_WHISPER, "%d restart(s), ended up with %s", restarts, san);
        }
        game_result = RESULT_NONE;
    }
}

void update_clock() {
    int used = elapsed_cs(read_clock(), search_start);
    std::printf("Used time : %d\n", used);
    // (The modern plan reads the clock itself and banks nothing.)
    if (moves_per_tc != 0 && !pondering && !modern_time.active)
        bank_time(static_cast<long long>(time_budget) - used + tc_increment);
}

// A score of mate in one ply means the move mates.
void game_end_by_move(int score) {
    if (!pondering) {
        if (score == mate_at(2))
            game_result = white_to_move ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
        else if (score == mated_at(2))
            game_result = white_to_move ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
    }
}

void announce(int score, double iter_seconds) {
    if (post_thinking && program_attached && !pondering && game_result == RESULT_NONE && !pn_forced_win) {
        if (score > MATE_TOLD) {
            if (rules().partner_board)
                report_chat(CHAT_PARTNER, "Mate in %d, give him no more pieces.", (MATE - score) / 2);
            else report_chat(CHAT_KIBITZ, "Mate in %d", (MATE - score) / 2);
        }
        if (iter_seconds > 0 && !rules().partner_board) whisper_summary(score, iter_seconds);
    }
}

void record_learning(int score) {
    // A score with a root bonus is no measure of the position.
    if (game_result == RESULT_NONE && completed_depth >= LEARN_MIN_DEPTH && is_no_move(pn_move) && !pondering &&
        !rules().partner_board && root_best_index != -1 && !strength_active())
        learn_position(score, root_best_index, completed_depth);
}

// Bughouse: what the score means for the partner. Returns true when the
// think runs again with trades forbidden.
bool partner_tells(int score) {
    // A ponder search decides nothing: it tells nothing.
    if (rules().partner_board && !pondering) {
        // Every move loses the piece that mates the partner: wait for the partner instead.
        if (score > LOSES_MATING_PIECE_LOW && score < LOSES_MATING_PIECE_HIGH && !partner_dead &&
            is_no_move(pn_move)) {
            sitting = 1;
            sit_reason = SIT_LOSING;
            reporter->chat(CHAT_PARTNER, "I'll have to sit...(lose piece that mates you)");
        }
        if (score > MATE_THREAT) {
            // (After a game-ending search the score says nothing.)
            if (!trades_ok && !no_trade_retry && game_result == RESULT_NONE) {
                trades_ok = 1;
                reporter->chat(CHAT_PARTNER, "You can trade freely.");
            }
        } else if (is_no_move(pn_move)) {
            if (!no_trade_retry) {
                no_trade_retry = 1;
                parse_holding(holding_text);
                reset_ecache();
                trades_ok = 0;
                reporter->chat(CHAT_PARTNER, "---trades");
                // A mate claimed from this pass's score is decided again.
                game_result = RESULT_NONE;
                return true;
            }
            sitting = 1;
            sit_reason = SIT_LOSING;
            if (score > -MATE) {
                if (partner_dead) {
                    reporter->chat(CHAT_KIBITZ, "Both players dead...resigning...");
                    reporter->chat(CHAT_RESIGN, "");
                } else {
                    reporter->chat(CHAT_PARTNER, "I am forcedly mated (dead). Tell me 'go' to start moving into it.");
                }
            }
        }
    }
    return false;
}

}  // namespace

void clear_search_tables() {
    for (int p = 0; p < MAX_PLY; p++) {
        for (int j = 0; j < MAX_PLY; j++) pv_table[p][j] = dummy_move;
        killer1[p] = killer2[p] = killer3[p] = dummy_move;
        killer1_hits[p] = killer2_hits[p] = killer3_hits[p] = 0;
    }
    std::memset(history_table, 0, sizeof history_table);
    std::memset(root_move_nodes, 0, sizeof root_move_nodes);
    if (search_profile == PROFILE_MODERN) clear_modern_tables();
}

Move root_search(int alpha, int beta, int depth) {
    Move best = dummy_move;
    int score = -MATE;
    ply = 1;
    following_pv = 1;
    stop_search = 0;
    root_incomplete = 0;
    root_best_score = -MATE;
    int first = 1;
    int no_legal = 1;
    int legal_started = 0;

    if (root_is_draw()) return dummy_move;

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    int checked = 0;
    const int count = root_moves(list, scores, exchange, depth, checked);

    for (;;) {
        int i = select_next(scores, count);
        if (i < 0) break;
        // Moves proven lost are skipped while another remains
        if (!all_root_lost && root_lost[i] && rules().proof_search) continue;
        if (!root_move_allowed(list[i]) || root_move_excluded(list[i])) continue;

        make_move(list, i);
        hash_history[game_ply + 1] = hash;
        path[2] = list[i];
        long nodes_before = node_count;
        int searched = 0;
        if (check_legal(list, i, checked)) {
            legal_started += 1;
            name_root_move(list, i, legal_started);
            node_count += 1;
            check_at[2] = gives_check(list, i);
            int d = depth - 1;

            root_bonus_now = strength_root_bonus(i);
            score = search_root_move(list, i, alpha, beta, d, first, best);
            if (score > root_best_score) {
                if (!stop_search) {
                    root_best_score = score;
                    root_best_index = i;
                    best = list[i];
                }
            }
            if (stop_search && root_best_score == -MATE && no_legal) root_incomplete = 1;
            no_legal = 0;
            searched = 1;
        }

        unmake_move(list, i);
        if (stop_search) return best;

        // A move that raises alpha becomes the best, and a cutoff at beta
        if (searched && score > alpha) {
            reward_root_move(list[i], depth);
            alpha = score;
            root_best_score = score;
            best = list[i];
            root_best_index = i;
            copy_pv_to_root(list[i]);
            if (score >= beta) return list[i];
            if (post_thinking && iter_depth >= 2 && !quiet_root) print_pv_line(score);
        }
        if (searched) {
            first = 0;
            root_move_nodes[i] = node_count - nodes_before;
        }
    }

    // Every move left is a line found already: nothing ends the game.
    if (no_legal && excluded_count > 0) return dummy_move;
    return root_game_end(no_legal, best);
}

Move think() {
    restarts = 0;
    no_trade_retry = 0;
    first_pass = true;

    for (;;) {  // one pass; a restart runs the next
        Pass pass;

        // Step 1. Statistics reset
        reset_statistics();

        // Step 1b. Strength limit: node cap and root bonuses
        strength_begin_search();

        // Step 2. Cancelled ponder or analysis, game already over
        if (auto m = cancelled_or_over()) return *m;

        // Step 3. Single legal move
        if (auto m = single_legal_move(pass)) return *m;

        // Step 4. Books
        if (auto m = book_move()) return *m;

        // Step 5. Phase and time
        phase_and_time();

        // Step 6. Learned positions
        if (time_budget > LEARN_LOAD_BUDGET) load_learned_positions();

        // Step 7. Proof-number search
        proof_number_search();

        // Step 8. Iterative deepening (unless the proof-number search decided)
        if (auto m = proof_number_move_or_iterations(pass)) return *m;

        // Step 9. The check of the chosen move, and restarts
        if (chosen_move_refuted(pass)) continue;
        report_restarts(pass.best);

        // Step 10. Clock, game end, announcements
        update_clock();
        pass.score = pass.iterations_skipped ? 0 : pass.prev;
        game_end_by_move(pass.score);
        announce(pass.score, pass.iter_seconds);

        // Step 11. Learning record
        record_learning(pass.score);
        if (!pondering && !analyze_mode && !pass.iterations_skipped) {
            last_move_score = pass.score;
            last_move_ply = game_ply;
        }

        // Step 12. Partner tells (a retry without trades runs the next pass)
        if (partner_tells(pass.score)) continue;

        // The loop needs a real move whenever the game goes on.
        if (is_no_move(pass.best) && game_result == RESULT_NONE && !pondering && !analyze_mode)
            pass.best = pass.fallback;
        return pass.best;
    }
}
