#include "search/think.h"

#include <cstdio>
#include <cstring>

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
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/ordering.h"
#include "search/modern.h"
#include "search/output.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/tt.h"

int legal_root_moves;
int root_best_score;
int root_best_index;
int root_fail_low;
int root_incomplete;
long root_move_nodes[MAX_MOVES];
int root_lost[MAX_PLY];
int all_root_lost;
int root_moves_left;
char root_move_text[ROOT_MOVE_TEXT_SIZE];
signed char completed_depth;
char pv_text[PV_TEXT_SIZE];
int restarts;

namespace {

// Aspiration windows: half-width around the previous score, and the wider
// window after a failure (variant scores swing more).
constexpr int ASPIRATION_NORMAL = 35, ASPIRATION_VARIANTS = 100;
constexpr int ASPIRATION_WIDE_NORMAL = 350, ASPIRATION_WIDE_VARIANTS = 600;
// Mates within this many plies are announced (kibitz, or told to the partner).
constexpr int MATE_TOLD = mate_at(400);

bool is_no_move(const Move& m) { return m.from == dummy_move.from && m.target == dummy_move.target; }

bool marked_lost(int i) { return i < MAX_PLY && root_lost[i]; }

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
    captures = variant == LOSERS ? 1 : 0;
    int last = -1;
    for (int pass = 0; pass < 2; pass++) {
        gen_moves(list);
        int count = num_moves;
        int checked = in_check();
        legal_root_moves = 0;
        for (int i = 0; i < count; i++) {
            make_move(list, i);
            if (check_legal(list, i, checked)) {
                legal_root_moves += 1;
                last = i;
            }
            unmake_move(list, i);
        }
        if (variant != LOSERS || legal_root_moves > 0 || captures == 0) break;
        captures = 0;
    }
    return last;
}


void print_whisper(int score, double seconds) {
    long nps = seconds > 0 ? static_cast<long>(static_cast<double>(node_count) / seconds) : 0;
    std::printf(
        "tellics whisper d%d %+.2f %sn: %ld qp: %.0f%% fh: %.0f%% c-x: %d r-x: %d 1-x: %d egtb: %d "
        "time: %.2f nps: %ld\n",
        completed_depth, score * 0.01, pv_text, static_cast<long>(node_count),
        static_cast<double>(qnode_count) * 100 / (static_cast<double>(node_count) + 1),
        static_cast<double>(first_fail_highs) * 100 / (static_cast<double>(fail_highs) + 1),
        static_cast<int>(check_exts), static_cast<int>(recapture_exts),
        static_cast<int>(threat_exts), static_cast<int>(egtb_hits),
        elapsed_cs(read_clock(), search_start) * 0.01, nps);
}

const char* const PHASE_TEXT[] = {"Opening phase.\n", "Middlegame phase.\n", "Endgame phase.\n"};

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

    if (is_draw()) {
        root_best_score = 0;
        pv_len[1] = 0;
        // While pondering or analysing the game result is the loop's business.
        if (!pondering) game_result = RESULT_REPETITION;
        return dummy_move;
    }

    pv_len[1] = 1;
    hash_history[game_ply] = hash;
    int checked = in_check();
    if (checked) {
        check_exts += 1;
        depth += 1;
    }
    check_at[1] = checked;

    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    const int count = gen_rule_moves(list, checked);
    following_pv = 1;
    order_moves(list, scores, exchange, count, -1);

    for (;;) {
        int i = select_next(scores, count);
        if (i < 0) break;
        if (!all_root_lost && marked_lost(i) && (variant == SUICIDE || variant == LOSERS)) continue;

        make_move(list, i);
        hash_history[game_ply + 1] = hash;
        path[2] = list[i];
        long nodes_before = node_count;
        int searched = 0;
        if (check_legal(list, i, checked)) {
            legal_started += 1;
            unmake_move(list, i);
            root_moves_left = legal_root_moves - legal_started;
            move_to_san(root_move_text, list[i]);
            make_move(list, i);
            node_count += 1;
            check_at[2] = gives_check(list, i);
            int d = depth - 1;
            int shows_lines = !(post_thinking == 0 && xboard_mode != 0);

            if (first || iter_depth < 2) {
                score = -search_child(-beta, -alpha, d);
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
                score = -search_child(-alpha - 1, -alpha, d);
                if (alpha < score && score < beta && !stop_search) {
                    print_fail_high_hint(score, &list[i]);
                    Move kept_best = best;
                    int kept_index = root_best_index;
                    best = list[i];
                    if (score > root_best_score) {
                        root_best_score = score;
                        root_best_index = i;
                    }
                    score = -search_child(-beta, -score, d);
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
                if (score >= beta && !stop_search) print_fail_high(score, &list[i]);
            }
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

        if (searched && score > alpha) {
            update_killers(1, list[i]);
            int from = list[i].from, target = list[i].target;
            if (from >= 0 && from < BOARD_SIZE && target >= 0 && target < BOARD_SIZE)
                history_table[from][target] += depth * depth;
            alpha = score;
            root_best_score = score;
            best = list[i];
            root_best_index = i;
            copy_pv_to_root(list[i]);
            if (score >= beta) return list[i];
            if (post_thinking && iter_depth >= 2) print_pv_line(score);
        }
        if (searched) {
            first = 0;
            root_move_nodes[i] = node_count - nodes_before;
        }
    }

    if (no_legal) {
        if (!pondering) {
            const int outcome = no_move_outcome();
            const int white_wins = white_to_move ? outcome > 0 : outcome < 0;
            game_result = outcome == 0 ? RESULT_DRAW : (white_wins ? RESULT_WHITE_MATES : RESULT_BLACK_MATES);
        }
        return best;
    }
    if (!pondering && fifty > 100) {
        game_result = RESULT_FIFTY;
        root_best_score = 0;
        pv_len[1] = 0;
        return dummy_move;
    }
    return best;
}

Move think() {
    restarts = 0;
    no_trade_retry = 0;
    Move list[MAX_MOVES];

    for (;;) {  // one pass; a restart runs the next
        ply = 1;
        pn_forced_win = 0;
        reset_search_stats();
        completed_depth = 0;
        root_best_index = -1;

        // A status request answered by this poll reports from now, not from the last search.
        search_start = read_clock();
        if ((analyze_mode || pondering) && input_pending()) return dummy_move;

        search_start = read_clock();

        int last_legal = count_legal_root_moves(list);
        int root_count = num_moves;
        Move fallback = last_legal >= 0 ? list[last_legal] : dummy_move;
        if (variant != BUGHOUSE && !pondering && legal_root_moves == 1) {
            time_bank += 100 * tc_increment;
            return fallback;
        }

        if (restarts == 0 && book_ply < 40 && !analyze_mode && !pondering) {
            Move m = choose_book_move();
            if (m.target == 0) m = probe_binbook();
            if (m.target != 0) {
                char san[32];
                move_to_san(san, m);
                std::printf("0 0 0 0 %s (Book Move)\n", san);
                time_bank += 100 * tc_increment;
                return m;
            }
        }

        compute_phase();
        if (phase >= OPENING && phase <= ENDGAME) std::printf("%s", PHASE_TEXT[phase]);

        if (pondering) time_budget = 999999;
        else if (fixed_move_time) time_budget = fixed_move_time;
        else if (play_fast) {
            int t = allocate_time();
            time_budget = t < 40 ? t : 40;
        } else {
            time_budget = allocate_time();
        }
        if (restarts > 0) time_budget = static_cast<int>(2.0 * time_budget / (restarts + 1));
        std::printf("Time for move : %d\n", time_budget);
        if (search_profile == PROFILE_MODERN) std::printf("Search profile : modern\n");
        if (time_budget > 50) load_learned_positions();

        if (restarts == 0) {
            clear_tt_deep();
            std::memset(root_lost, 0, sizeof root_lost);
            all_root_lost = 0;
            if (!pondering && (variant == LOSERS || (variant == SUICIDE && num_pieces > 3))) {
                pn_time_budget = static_cast<int>(time_budget * 0.3333333333333333);
                pn_think();
            } else {
                pn_move = dummy_move;
            }
        }

        Move best = dummy_move;
        int prev = 0;
        bool iterations_skipped = false;
        long iter_start_ms = process_clock_ms();

        if (game_result != RESULT_NONE && is_no_move(pn_move)) return pn_move;
        if ((pn_forced_win || game_result != RESULT_NONE) && !is_no_move(pn_move) && !analyze_mode) {
            best = pn_move;
            iterations_skipped = true;
        } else {
            clear_search_tables();
            root_best_score = 0;
            iter_depth = 1;
            while (iter_depth <= max_depth) {
                if (elapsed_cs(read_clock(), search_start) > 0.7 * time_budget && iter_depth > 2) break;
                root_fail_low = 0;
                int w = variant == NORMAL ? ASPIRATION_NORMAL : ASPIRATION_VARIANTS;
                Move m = root_search(prev - w, prev + w, iter_depth);
                if (game_result != RESULT_NONE) break;

                root_fail_low = root_best_score <= prev - w ? 1 : 0;
                int wide = variant == NORMAL ? ASPIRATION_WIDE_NORMAL : ASPIRATION_WIDE_VARIANTS;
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
                if (game_result != RESULT_NONE) break;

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
                    if (iter_depth >= 2) print_pv_line(root_best_score);
                    if (root_best_score > MATE_BOUND && MATE - root_best_score < iter_depth) break;
                }
                if (stop_search) break;
                for (int p = 0; p < MAX_PLY; p++) killer1_hits[p] = killer2_hits[p] = killer3_hits[p] = 0;
                iter_depth += 1;
            }
        }

        double iter_seconds = (process_clock_ms() - iter_start_ms) * 0.001;
        if (!pn_forced_win) {
            Move saved = best;
            if ((variant == LOSERS || variant == SUICIDE) && game_result == RESULT_NONE &&
                !all_root_lost && !pondering) {
                pn_refuted = 0;
                best = pn_check_move(best);
                if (restarts < 10 && pn_refuted) {
                    restarts += 1;
                    int marked = 0;
                    // list still holds this pass's root moves, in root_search's order.
                    for (int i = 0; i < root_count && i < MAX_PLY; i++) {
                        if (same_move(list[i], saved)) root_lost[i] = 1;
                        marked += root_lost[i];
                    }
                    if (marked >= legal_root_moves) all_root_lost = 1;
                    continue;
                }
            }
            if (all_root_lost) best = saved;
        }

        if (restarts > 0 && xboard_mode) {
            char san[32];
            move_to_san(san, best);
            std::printf("tellics whisper %d restart(s), ended up with %s\n", restarts, san);
            game_result = RESULT_NONE;
        }

        int used = elapsed_cs(read_clock(), search_start);
        std::printf("Used time : %d\n", used);
        if (moves_per_tc != 0 && !pondering) time_bank += time_budget - used + tc_increment;

        int score = iterations_skipped ? 0 : prev;
        if (!pondering) {
            if (score == mate_at(2))
                game_result = white_to_move ? RESULT_WHITE_MATES : RESULT_BLACK_MATES;
            else if (score == mated_at(2))
                game_result = white_to_move ? RESULT_BLACK_MATES : RESULT_WHITE_MATES;
        }

        if (post_thinking && xboard_mode && !pondering && game_result == RESULT_NONE && !pn_forced_win) {
            if (score > MATE_TOLD) {
                if (variant == BUGHOUSE)
                    std::printf("tellics ptell Mate in %d, give him no more pieces.\n", (MATE - score) / 2);
                else
                    std::printf("tellics kibitz Mate in %d\n", (MATE - score) / 2);
            }
            if (iter_seconds > 0 && variant != BUGHOUSE) print_whisper(score, iter_seconds);
        }

        if (game_result == RESULT_NONE && completed_depth >= 3 && is_no_move(pn_move) && !pondering &&
            variant != BUGHOUSE && root_best_index != -1)
            learn_position(score, root_best_index, completed_depth);

        // A ponder search decides nothing: it tells nothing.
        if (variant == BUGHOUSE && !pondering) {
            // Every move loses the piece that mates the partner (its "---"
            // tell weighs it at 50000): wait for the partner instead.
            constexpr int LOSES_MATING_PIECE_LOW = -60000, LOSES_MATING_PIECE_HIGH = -40000;
            if (score > LOSES_MATING_PIECE_LOW && score < LOSES_MATING_PIECE_HIGH && !partner_dead &&
                is_no_move(pn_move)) {
                sitting = 1;
                std::printf("tellics ptell I'll have to sit...(lose piece that mates you)\n");
            }
            if (score > MATE_THREAT) {
                // (After a game-ending search the score says nothing.)
                if (!trades_ok && !no_trade_retry && game_result == RESULT_NONE) {
                    trades_ok = 1;
                    std::printf("tellics ptell You can trade freely.\n");
                }
            } else if (is_no_move(pn_move)) {
                if (!no_trade_retry) {
                    no_trade_retry = 1;
                    parse_holding(holding_text);
                    reset_ecache();
                    trades_ok = 0;
                    std::printf("tellics ptell ---trades\n");
                    // A mate claimed from this pass's score is decided again.
                    game_result = RESULT_NONE;
                    continue;
                }
                sitting = 1;
                if (score > -MATE) {
                    if (partner_dead) {
                        std::printf("tellics kibitz Both players dead...resigning...\n");
                        std::printf("tellics resign\n");
                    } else {
                        std::printf(
                            "tellics ptell I am forcedly mated (dead). Tell me 'go' to start moving "
                            "into it.\n");
                    }
                }
            }
        }

        // The loop needs a real move whenever the game goes on.
        if (is_no_move(best) && game_result == RESULT_NONE && !pondering && !analyze_mode)
            best = fallback;
        return best;
    }
}
