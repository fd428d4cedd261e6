// Evaluation rate per rule set with every lookup missing the ECache.
#include <chrono>
#include <cstdio>

#include "eval/eval.h"
#include "interface/game.h"
#include "interface/options.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/zobrist.h"

namespace {

// One output line: four positions evaluated under the same rule set and game phase.
struct Set {
    const char* name;
    Variant variant;
    // Copied into the global phase before the group is timed; main does not work it out from the
    // positions, so it has to suit all four of them.
    int phase;
    const char* fens[4];
};

const Set SETS[] = {
    {"normal opening", NORMAL, OPENING,
     {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
      "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq -",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"}},
    {"normal middlegame", NORMAL, MIDDLEGAME,
     {"r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq -",
      "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - -",
      "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -"}},
    {"normal endgame", NORMAL, ENDGAME,
     {"8/5pk1/6p1/8/3R4/6PP/r4PK1/8 w - -", "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
      "8/2b5/5k2/8/2P5/3B1K2/8/8 w - -", "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -"}},
    {"crazyhouse", CRAZYHOUSE, OPENING,
     {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq -",
      "r2q1rk1/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2Q1RK1 w - -",
      "6k1/5pPp/6pB/8/8/8/5PPP/6K1 w - -"}},
    {"suicide", SUICIDE, OPENING,
     {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - -", "rnbqkbnr/p1pppppp/8/1p6/8/4P3/PPPP1PPP/RNBQKBNR w - -",
      "2b4k/8/8/3n4/8/8/8/2B1K3 w - -", "8/b7/2n5/5p2/8/4P3/8/8 w - -"}},
    {"losers", LOSERS, OPENING,
     {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", "1n2k3/P7/8/8/8/8/8/4K3 w - -",
      "7k/ppppp3/8/8/2K5/8/PPPPPP2/8 w - -"}},
};

// With four positions a group makes 4 million evaluations, and the six groups together 24 million.
constexpr int EVALS_PER_POSITION = 1000000;

}  // namespace

int main() {
    set_default_settings();
    init_zobrist();
    // The size has to be set before alloc_ecache.
    ecache_size = 200000;
    alloc_ecache();
    computer_side = BLACK;
    double total_evals = 0, total_seconds = 0;
    // Printing the sum uses every result, so the calls cannot be dropped as dead code; a changed
    // sum also shows that some evaluation changed.
    long checksum = 0;
    for (const Set& set : SETS) {
        variant = set.variant;
        set_piece_values(set.variant);
        phase = set.phase;
        // The positions come without hands, so no hand material may carry over between groups.
        white_hand_material = black_hand_material = 0;
        long evals = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const char* fen : set.fens) {
            read_fen(fen);
            // Emptied for each position, so that entries stored under the keys of the one before
            // cannot answer for it.
            reset_ecache();
            for (int i = 0; i < EVALS_PER_POSITION; i++) {
                // The board stays the same through the loop and only the key moves on, so hash no
                // longer belongs to the board until the next position is set up.
                checksum += eval();
                hash += 1;  // a new key: every probe misses
            }
            evals += EVALS_PER_POSITION;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total_evals += evals;
        total_seconds += seconds;
        std::printf("%-18s %9.0f evals/s  (%ld evals, %.3f s)\n", set.name, evals / seconds, evals, seconds);
    }
    // Compare this between runs before comparing speeds.
    std::printf("checksum %ld\n", checksum);
    // Total evaluations over total time, not the mean of the group rates: two groups of 4 million
    // at 1 and 3 million a second take 4 + 1.33 s and give 1.5 million, not 2. Slow groups
    // therefore weigh more.
    std::printf("summary: %.0f evals/s over %zu rule-set groups, ECache missing every time\n",
                total_evals / total_seconds, sizeof SETS / sizeof SETS[0]);
    free_ecache();
    return 0;
}
