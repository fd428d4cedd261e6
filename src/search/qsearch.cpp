#include "search/qsearch.h"

#include "eval/eval.h"
#include "position/board.h"
#include "position/checks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "search/node.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/tt.h"

namespace {
// Delta pruning: a capture whose gain stays this far below alpha is skipped.
constexpr int QS_DELTA_MARGIN = 150;
}  // namespace

int qsearch(int alpha, int beta, int qdepth) {
    KOLVO_CHECK(ply >= 1 && ply < MAX_PLY);
    KOLVO_CHECK(alpha < beta);
    // Step 1. Node state
    pv_len[ply] = ply;
    // Step 2. Clock and input
    if (node_count >= next_check && check_time_and_input()) return 0;

    // Step 3. Depth limit
    if (qdepth <= 0 || ply > search_depth_limit()) {
        // The caller counts this node after the call; it is not a node.
        node_count -= 1;
        qnode_count -= 1;
        return eval();
    }

    // Step 4. Capture table
    const int alpha0 = alpha;
    int score = 0, best_move = -1;
    const int bound = probe_qtt(&score, &best_move);
    if (tt_bound_decides(bound, score, &alpha, &beta)) return score;
    if (bound != UPPER && bound != LOWER) best_move = -1;

    // Step 5. Stand pat
    const int stand_pat = eval();
    if (stand_pat >= beta) {
        store_qtt(stand_pat, alpha0, beta, NO_MOVE);
        return stand_pat;
    }
    if (stand_pat > alpha) alpha = stand_pat;
    // Step 6. Delta pruning bound
    const int delta = alpha - stand_pat - QS_DELTA_MARGIN;

    // Step 7. Captures (a king capture means the last move was illegal)
    Move list[MAX_MOVES];
    int scores[MAX_MOVES];
    int exchange[MAX_MOVES];
    gen_moves(list);
    if (kingcap) return ILLEGAL_SCORE;
    const int count = num_moves;
    // Step 8. Ordering; the children's table loads
    order_moves_deferred(list, scores, exchange, count, best_move);
    // Children probe their table slots first thing; a load started only
    // after make_move would not be back in time.
    for (int i = 0; i < count; i++) {
        const uint32_t key = hash_after(list[i]);
        prefetch_tt(key);
        prefetch_ecache(key);
    }

    // Step 9. Capture loop: promotions, and captures that reach the bound
    int none_searched = 1;
    MovePicker picker(scores, count, list, exchange);
    for (;;) {
        const int i = picker.next();
        if (i < 0) break;
        const Move& mv = list[i];
        if (mv.promoted == 0 && !(exchange[i] >= delta && exchange[i] >= 0)) continue;
        make_move(list, i);
        const int s = -qsearch(-beta, -alpha, qdepth - 1);
        const bool searched = s != -ILLEGAL_SCORE;
        if (searched) {
            node_count += 1;
            qnode_count += 1;
            none_searched = 0;
        }
        unmake_move(list, i);
        if (stop_search) return 0;
        if (searched && s > alpha) {
            best_move = i;
            if (s >= beta) {
                store_qtt(s, alpha0, beta, best_move);
                return s;
            }
            alpha = s;
            copy_pv(mv);
        }
    }
    // Step 10. Result: stand pat when nothing was searched
    if (none_searched) return stand_pat;
    store_qtt(alpha, alpha0, beta, best_move);
    return alpha;
}
