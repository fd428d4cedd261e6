// Perft leaf rate per rule set, against fairy-stockfish's "go perft" on the
// same positions when it is installed; rates use processor time of each
// process, best of two runs. "--slow" adds the deep counts.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "uci_engine.h"

#include "interface/options.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/movegen.h"
#include "position/perft.h"
#include "position/zobrist.h"

namespace {

// One position with its known leaf count, which both engines are checked against.
struct BenchCase {
    Variant v;
    // Goes into the global giveaway and into the reference's variant name; the table sets it only
    // together with SUICIDE.
    int as_giveaway;
    const char* fen;    // six fields
    const char* hands;  // holding text or null
    int depth;
    // Expected leaves at exactly this depth; it has to be changed together with depth.
    int64_t nodes;
    // 1 leaves the case out unless "--slow" is given.
    int slow;
};

const char* const START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Normal chess: published counts. Crazyhouse, suicide and giveaway: counts of
// fairy-stockfish's "go perft" (hands after the board there, e.g. [Pr]);
// the middle-game positions come from its self-play.
const BenchCase CASES[] = {
    {NORMAL, 0, START, nullptr, 5, 4865609, 0},
    {NORMAL, 0, KIWIPETE, nullptr, 4, 4085603, 0},
    {NORMAL, 0, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", nullptr, 6, 11030083, 0},
    {NORMAL, 0, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", nullptr, 5, 15833292, 0},
    {NORMAL, 0, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", nullptr, 4, 2103487, 0},
    {NORMAL, 0, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", nullptr, 4, 3894594, 0},
    {NORMAL, 0, START, nullptr, 6, 119060324, 1},
    {NORMAL, 0, KIWIPETE, nullptr, 5, 193690690, 1},
    {NORMAL, 0, "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", nullptr, 5, 89941194, 1},

    {CRAZYHOUSE, 0, START, nullptr, 5, 4888832, 0},
    {CRAZYHOUSE, 0, "rnb1kb1r/ppq2ppp/2pp4/4p3/1Q2n3/1P2P3/P1PPNPPP/R1B1KB1R w KQkq - 1 11", "[N] []", 4, 4685118, 0},
    {CRAZYHOUSE, 0, "rnb1k2r/1p2qppp/2pQ4/p1bP4/1NN1p3/1PP1P3/P1P1N1PP/2B1KB1R w Kkq - 4 21", "[P] [r]", 4, 14446386, 0},
    {CRAZYHOUSE, 0, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", nullptr, 5, 484134, 0},
    {CRAZYHOUSE, 0, "r4k1r/p1Q2ppp/1p1ppn2/8/3Pp2P/P2p1n2/1PPQ1P1R/R1BK1B2 w - - 0 21", "[BBN] [np]", 4, 70433765, 1},
    {CRAZYHOUSE, 0, START, "[QRBNP] [qrbnp]", 4, 670171957, 1},

    {SUICIDE, 0, START, nullptr, 5, 2732672, 0},
    {SUICIDE, 0, "1nb1kb1r/rp1pn2p/2p2p1p/4p3/2P5/1P1P4/4PPPP/1N2KBNR w - - 0 9", nullptr, 5, 932628, 0},
    {SUICIDE, 0, "1nb1kb1r/3pn2p/5p2/1p5p/5p1P/3P1N2/3K2P1/5B1R w - - 0 16", nullptr, 5, 871294, 0},
    {SUICIDE, 1, "1n4n1/1p6/8/2p1k1B1/8/R7/2P1KPP1/7R w - - 1 21", nullptr, 5, 4250469, 0},
    {SUICIDE, 1, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", nullptr, 5, 8005270, 0},
    {SUICIDE, 0, START, nullptr, 6, 46264162, 1},
};

// Leaves counted and processor seconds taken by the reference's "go perft", or -1.
int64_t reference_perft(UciEngine& e, const BenchCase& c, double* seconds) {
    // The variant goes first, because the engine reads the position under the rules in force at
    // that moment.
    e.send(std::string("setoption name UCI_Variant value ") + reference_variant_name(c.v, c.as_giveaway));
    e.send("position fen " + reference_fen(c.fen, c.hands));
    // The answer to isready comes only after the commands before it are handled, so the set-up
    // stays out of the timed part.
    e.send("isready");
    if (!e.wait_for("readyok")) return -1;
    double t0 = cpu_seconds_of(e.pid);
    e.send("go perft " + std::to_string(c.depth));
    std::string line;
    // On failure seconds is left as the caller set it.
    if (!e.wait_for("Nodes searched", &line)) return -1;
    *seconds = cpu_seconds_of(e.pid) - t0;
    // The count follows the colon: "Nodes searched: 4865609" gives 4865609.
    return std::strtoll(line.c_str() + line.find(':') + 1, nullptr, 10);
}

// Sums over the cases of one rule set, kept apart for the two engines so that each rate is total
// leaves over total time.
struct Totals {
    int64_t nodes = 0, ref_nodes = 0;
    double seconds = 0, ref_seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    // Recognised only as the first argument.
    const int slow = argc > 1 && std::strcmp(argv[1], "--slow") == 0;
    init_zobrist();
    UciEngine ref;
    const std::string exe = find_exe("fairy-stockfish");
    // The engine is started only when a path was found; everything that talks to it below depends
    // on have_ref.
    const int have_ref = !exe.empty() && ref.start(exe);
    if (!have_ref) std::printf("fairy-stockfish not found: own figures only\n");

    // Indexed by the Variant value itself, so each rule set used in CASES needs a value below 5.
    Totals totals[5];
    int mismatches = 0;
    for (const auto& c : CASES) {
        if (c.slow && !slow) continue;
        // The rules are switched before the set-up calls, so that the board and hands are read
        // under this case's rule set.
        variant = c.v;
        giveaway = c.as_giveaway;
        set_piece_values(c.v);
        init_game();
        read_fen(c.fen);
        if (c.hands) parse_holding(c.hands);
        ply = 0;
        captures = 0;
        // Best of two runs for both engines: the machine is shared.
        double secs = 0;
        for (int run = 0; run < 2; run++) {
            // Reset for each run, so that after the loop it holds the leaves of one run and not of
            // both.
            perft_nodes = 0;
            double t0 = cpu_seconds();
            perft(c.depth);
            double s = cpu_seconds() - t0;
            // The first run always sets the time, the second replaces it only when faster: 1.20 s
            // then 1.05 s gives 1.05 s.
            if (run == 0 || s < secs) secs = s;
        }
        Totals& t = totals[c.v];
        t.nodes += perft_nodes;
        t.seconds += secs;
        int ok = perft_nodes == c.nodes;
        // Own and reference counts are checked separately, so one case can add two mismatches.
        mismatches += !ok;
        std::printf("%-10s d%d %11lld %s %7.2f s %6.2f Mn/s", variant_name(c.v), c.depth,
                    static_cast<long long>(perft_nodes), ok ? "ok " : "BAD", secs, perft_nodes / secs / 1e6);
        if (have_ref) {
            double rsecs = 0, again = 0;
            int64_t rn = reference_perft(ref, c, &rsecs);
            // The second time counts only if that run found the same number of leaves and was
            // faster.
            if (reference_perft(ref, c, &again) == rn && again < rsecs) rsecs = again;
            t.ref_nodes += rn;
            t.ref_seconds += rsecs;
            std::printf(" | fsf %11lld %7.2f s %6.2f Mn/s", static_cast<long long>(rn), rsecs, rn / rsecs / 1e6);
            // A failed reference run returns -1 and so counts as a mismatch too.
            if (rn != c.nodes) mismatches++;
        }
        std::printf("  %s%s%s\n", c.fen, c.hands ? " " : "", c.hands ? c.hands : "");
        // Shows each case as it finishes, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    if (have_ref) ref.stop();

    std::printf("\n");
    std::string summary;
    // The rule sets that have cases in the table; a new one has to be added here to get a total.
    for (Variant v : {NORMAL, CRAZYHOUSE, SUICIDE}) {
        const Totals& t = totals[v];
        if (!t.nodes) continue;
        // Millions of leaves per processor second, so long cases weigh more than short ones.
        double rate = t.nodes / t.seconds / 1e6;
        std::printf("%-10s %12lld leaves %7.2f s %6.2f Mn/s", variant_name(v), static_cast<long long>(t.nodes),
                    t.seconds, rate);
        char part[64];
        // With reference times the summary gives a ratio, otherwise the own rate. Above 1 means
        // this program is faster: 30 against 20 Mn/s prints 1.50.
        if (have_ref && t.ref_seconds > 0) {
            double ref_rate = t.ref_nodes / t.ref_seconds / 1e6;
            std::printf(" | fsf %6.2f Mn/s | ratio %.2f", ref_rate, rate / ref_rate);
            std::snprintf(part, sizeof part, " %s %.2fx", variant_name(v), rate / ref_rate);
        } else {
            std::snprintf(part, sizeof part, " %s %.2f Mn/s", variant_name(v), rate);
        }
        summary += part;
        std::printf("\n");
    }
    std::printf("perft summary:%s, %d mismatches\n", summary.c_str(), mismatches);
    // The exit status lets a script detect a wrong count without reading the table.
    return mismatches ? 1 : 0;
}
