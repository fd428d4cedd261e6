#include "interface/tools.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "interface/display.h"
#include "interface/game.h"
#include "platform/clock.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

constexpr int EPD_LINE_SIZE = 2000;

// A suite position replaces the game: nothing of the old record may be
// taken back or counted for repetitions on it.
void start_fresh_game() {
    ply = 0;
    game_ply = 0;
    fifty = 0;
    hash_history[0] = hash;
}

// The statistics block of a suite position: as after a game move, with
// the material and evaluation only and no key line.
void print_epd_stats(long ms) {
    const double nodes = static_cast<double>(node_count);
    std::printf("\nNodes: %ld (%0.2f%% qnodes)\n", node_count,
                nodes > 0 ? 100.0 * static_cast<double>(qnode_count) / nodes : 0.0);
    print_nps_line(ms);
    std::printf("ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%\n", ecache_probes,
                ecache_hits,
                static_cast<double>(ecache_hits) / (static_cast<double>(ecache_probes) + 1) * 100);
    std::printf("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n", tt_stores,
                tt_probes, tt_hits,
                static_cast<double>(tt_hits) / (static_cast<double>(tt_probes) + 1) * 100);
    std::printf("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n", static_cast<int>(null_tries),
                static_cast<int>(null_cuts),
                static_cast<double>(null_cuts) * 100 / (static_cast<double>(null_tries) + 1),
                static_cast<int>(threat_exts));
    std::printf("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n", check_exts,
                drop_reductions, futility_prunes);
    std::printf("EGTB Hits: %d  EGTB Probes: %d  Efficiency: %3.1f%%\n", static_cast<int>(egtb_hits),
                static_cast<int>(egtb_probes),
                static_cast<double>(egtb_hits) * 100 / (static_cast<double>(egtb_probes) + 1));
    std::printf("Move ordering : %f%%\n",
                static_cast<double>(first_fail_highs) * 100 / (static_cast<double>(fail_highs) + 1));
    std::printf("Material score: %d   Eval : %d\n", material, eval());
    std::printf("\n");
}

// Loops per second for loops run in ms milliseconds; a loop too quick for
// the millisecond clock counts as taking one millisecond.
int rate(long loops, long ms) {
    if (ms < 1) ms = 1;
    const double r = static_cast<double>(loops) / (static_cast<double>(ms) * 0.001);
    return r > INT_MAX ? INT_MAX : static_cast<int>(r);
}

}  // namespace

void run_epd_suite() {
    char name[LINE_SIZE];
    char answer[LINE_SIZE];
    std::printf("\nName of EPD testsuite: ");
    if (!read_line(stdin, name, LINE_SIZE)) name[0] = '\0';
    std::printf("\nTime per move (s): ");
    if (!read_line(stdin, answer, LINE_SIZE)) answer[0] = '\0';
    long seconds = std::strtol(answer, nullptr, 10);
    if (seconds < 0) seconds = 0;
    if (seconds > INT_MAX / 100) seconds = INT_MAX / 100;
    std::printf("\n");
    run_epd_file(name, static_cast<int>(seconds));
}

void run_epd_file(const char* name, int seconds) {
    FILE* suite = std::fopen(name, "r");
    if (!suite) {
        std::printf("Cannot open EPD testsuite \"%s\".\n", name);
        return;
    }
    int count = 0, solved = 0;
    long last_ms = 0;
    char line[EPD_LINE_SIZE];
    while (read_line(suite, line, EPD_LINE_SIZE)) {
        count++;
        read_fen(line);
        pn_root_black = white_to_move ? 0 : 1;
        clear_tt();
        compute_hash();
        start_fresh_game();
        display_board(stdout, 1);
        pn_forced_win = 0;
        std::printf("Time: %f\n", static_cast<double>(last_ms) * 0.001);

        if (input_pending()) {
            char discard[LINE_SIZE];
            read_line(stdin, discard, LINE_SIZE);
        }

        fixed_move_time = seconds * 100;
        game_result = RESULT_NONE;  // each position is a game of its own
        const long t0 = process_clock_ms();
        const Move m = think();
        const long t1 = process_clock_ms();
        ply = 0;
        last_ms = t1 - t0;
        print_epd_stats(last_ms);

        if (pn_forced_win) {
            solved++;
        } else {
            char san[MOVE_TEXT_SIZE];
            move_to_san(san, m);
            int found = 0;
            if (std::strstr(line, "bm")) {
                found = std::strstr(line, san) != nullptr;
            } else if (std::strstr(line, "am")) {
                found = std::strstr(line, san) == nullptr;
            } else {
                std::printf("No best-move or avoid-move found!");
            }
            std::printf(found ? "Solution found.\n" : "Solution not found.\n");
            solved += found;
        }
        std::printf("Solved: %d/%d\n", solved, count);
    }
    std::fclose(suite);
    std::printf("\n");
}

void speed_test() { speed_test_counts(5000000, 50000000, 50000000, 10000000); }

void speed_test_counts(long movegen_loops, long make_loops, long cycle_loops, long eval_loops) {
    read_fen(SPEED_FEN);
    start_fresh_game();
    Move list[MAX_MOVES];
    captures = 0;
    gen_moves(list);  // the list for the loops below, whatever movegen_loops is

    long t0 = process_clock_ms();
    for (long i = 0; i < movegen_loops; i++) gen_moves(list);
    long t1 = process_clock_ms();
    std::printf("Movegen speed: %d/s\n", rate(movegen_loops, t1 - t0));

    const int n = num_moves;
    if (n == 0) {
        std::printf("No moves in the test position.\n");
        return;
    }
    t0 = process_clock_ms();
    for (long k = 0, i = 0; k < make_loops; k++) {
        make_move(list, static_cast<int>(i));
        unmake_move(list, static_cast<int>(i));
        if (++i == n) i = 0;
    }
    t1 = process_clock_ms();
    std::printf("Make+unmake speed: %d/s\n", rate(make_loops, t1 - t0));

    const int checked = in_check();
    t0 = process_clock_ms();
    for (long k = 0, i = 0; k < cycle_loops; k++) {
        make_move(list, static_cast<int>(i));
        check_legal(list, static_cast<int>(i), checked);
        unmake_move(list, static_cast<int>(i));
        if (++i == n) i = 0;
    }
    t1 = process_clock_ms();
    std::printf("Movecycle speed: %d/s\n", rate(cycle_loops, t1 - t0));

    reset_ecache();
    t0 = process_clock_ms();
    for (long k = 0; k < eval_loops; k++) {
        eval();
        hash += 1;  // every evaluation misses the cache
    }
    t1 = process_clock_ms();
    std::printf("Eval speed: %d/s\n", rate(eval_loops, t1 - t0));
    compute_hash();
}
