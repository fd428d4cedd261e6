// Proof-number search: time to prove, nodes per second and pool use for
// forced wins and losses of every rule set, next to the time fairy-stockfish
// needs at a fixed time per position before it reports the mate ("--ref-ms N",
// default 2000; "--own" skips it). Rates use the processor time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_position.h"
#include "interface/report.h"
#include "uci_engine.h"

#include "interface/options.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/output.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

// There is no depth here: the node pool and the time budget set in main limit each proof.
struct BenchCase {
    Variant v;
    const char* fen;
    const char* hands;
};

// Forced results (fairy-stockfish reports them as mates in that variant),
// and one position out of reach.
const BenchCase CASES[] = {
    {NORMAL, "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", nullptr},
    {NORMAL, "2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", nullptr},
    {NORMAL, "r6k/6pp/8/6N1/8/1Q6/8/6K1 w - - 0 1", nullptr},
    {CRAZYHOUSE, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[QN] []"},
    {CRAZYHOUSE, "4k3/8/8/8/8/8/8/K7 w - - 0 1", "[BBR] []"},
    {SUICIDE, "8/8/1n6/8/8/8/8/R1BN4 w - - 0 1", nullptr},
    {SUICIDE, "8/2p5/8/8/8/8/5P2/8 w - - 0 1", nullptr},
    {SUICIDE, "rnb5/8/8/8/8/8/8/5BNR w - - 0 1", nullptr},
    {SUICIDE, "8/1b6/8/8/8/8/8/RN6 w - - 0 1", nullptr},
    {SUICIDE, "rnbqkbnr/pppp1ppp/8/4p3/8/3P4/PPP1PPPP/RNBQKBNR w - - 0 2", nullptr},
    {LOSERS, "4k3/4p3/8/8/8/8/3BN3/4K3 w - - 0 1", nullptr},
    {LOSERS, "4k3/4p3/8/8/8/8/4N3/4K3 w - - 0 1", nullptr},
    // Out of reach: shows how far the pool fills before the search stops.
    {SUICIDE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1", nullptr},
};

// Milliseconds until the reference first reports a mate score (-1: none
// within ms), and that score.
long reference_mate_ms(UciEngine& e, const BenchCase& c, int ms, int* mate) {
    e.send(std::string("setoption name UCI_Variant value ") + reference_variant_name(c.v));
    // Tells the engine that the next position belongs to another game, so that it does not build
    // on the previous case.
    e.send("ucinewgame");
    e.send("position fen " + reference_fen(c.fen, c.hands));
    e.send("isready");
    if (!e.wait_for("readyok")) return -1;
    e.send("go movetime " + std::to_string(ms));
    long first = -1;
    char buf[8192];
    // Reading goes on to "bestmove" even after a mate was seen; lines left in the pipe would be
    // taken for answers to the next case.
    while (std::fgets(buf, sizeof buf, e.from)) {
        if (std::strncmp(buf, "bestmove", 8) == 0) break;
        // The offsets below are the lengths of these two texts, 12 and 6. From "info depth 9 score
        // mate 3 nodes 900 time 41 pv ..." they give mate 3 and 41 ms. A negative mate means that
        // the side to move gets mated.
        const char* m = std::strstr(buf, " score mate ");
        const char* t = std::strstr(buf, " time ");
        // Only the first line with both fields counts; later ones may report a shorter mate, but
        // at a later time.
        if (m && t && first < 0) {
            *mate = static_cast<int>(std::strtol(m + 12, nullptr, 10));
            first = std::strtol(t + 6, nullptr, 10);
        }
    }
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    int ref_ms = 2000;
    int own_only = 0;
    for (int i = 1; i < argc; i++) {
        // The value is consumed together with its option; as the last argument, without a value,
        // the option is ignored.
        if (!std::strcmp(argv[i], "--ref-ms") && i + 1 < argc) ref_ms = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--own")) own_only = 1;
    }
    init_zobrist();
    use_xboard_mode(0);
    post_thinking = 0;
    // Also the base of the pool percentage below, so it must not change between the proofs.
    pn_max_nodes = 200000;

    UciEngine ref;
    // With "--own" the path stays empty, which also keeps the engine from being started.
    const std::string exe = own_only ? "" : find_exe("fairy-stockfish");
    const int have_ref = !exe.empty() && ref.start(exe);

    std::printf("%-10s %-8s %9s %8s %9s %10s %7s %9s %9s  %s\n", "variant", "verdict", "nodes", "iters",
                "cpu ms", "nodes/s", "pool %", "fsf mate", "fsf ms", "position");
    double total_seconds = 0, total_ref_ms = 0;
    long total_nodes = 0;
    int proved = 0, ref_found = 0;
    for (const BenchCase& c : CASES) {
        set_up_position(c.v, c.fen, c.hands);
        pn_time_budget = 6000;
        const double t0 = cpu_seconds();
        // The verdict is read back from what prove_position printed.
        char out[4096] = "";
        // Table lines still buffered have to reach the real output before descriptor 1 is
        // redirected, or they would end up in the capture.
        std::fflush(stdout);
        FILE* captured = std::tmpfile();
        const int saved = dup(1);
        // Without a temporary file the proof prints to the normal output, out stays empty and the
        // verdict reads UNKNOWN.
        if (captured) dup2(fileno(captured), 1);
        prove_position();
        // Pushes the verdict into the capture file before descriptor 1 is switched back.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
        if (captured) {
            std::rewind(captured);
            // fread returns the number of bytes read, at most 4095, which is just where the
            // terminating zero goes.
            out[std::fread(out, 1, sizeof out - 1, captured)] = 0;
            std::fclose(captured);
        }
        const double seconds = cpu_seconds() - t0;
        // Any output with neither text, including none at all, counts as UNKNOWN.
        const char* verdict = std::strstr(out, "WON.") ? "WON" : std::strstr(out, "LOST.") ? "LOST" : "UNKNOWN";
        if (std::strcmp(verdict, "UNKNOWN") != 0) proved++;
        // The peak is in bytes, so the node limit is multiplied by the node size: a peak of 50000
        // nodes out of 200000 gives 25%.
        const double pool = 100.0 * static_cast<double>(pn_pool_peak) / (pn_max_nodes * sizeof(PNNode));
        total_seconds += seconds;
        total_nodes += pn_nodes;
        int mate = 0;
        // -1 stands both for no reference engine and for no mate within the time; either way the
        // table shows "-".
        long ref_time = have_ref ? reference_mate_ms(ref, c, ref_ms, &mate) : -1;
        // A mate reported at 0 ms is a valid result, hence >= 0.
        if (ref_time >= 0) {
            ref_found++;
            total_ref_ms += static_cast<double>(ref_time);
        }
        char mate_text[24] = "-", ref_text[24] = "-";
        if (ref_time >= 0) {
            std::snprintf(mate_text, sizeof mate_text, "%d", mate);
            std::snprintf(ref_text, sizeof ref_text, "%ld", ref_time);
        }
        std::printf("%-10s %-8s %9d %8d %9.1f %10.0f %6.2f%% %9s %9s  %s%s%s\n", reference_variant_name(c.v), verdict,
                    pn_nodes, pn_iters, seconds * 1000, seconds > 0 ? pn_nodes / seconds : 0.0, pool, mate_text,
                    ref_text, c.fen, c.hands ? " " : "", c.hands ? c.hands : "");
    }
    if (have_ref) ref.stop();
    // WON and LOST both count as decided. The processor time covers every case, undecided ones
    // included, while the reference's time adds up only the cases where it saw a mate, so the two
    // sums may cover different positions.
    std::printf("summary: %d/%d decided in %.1f ms cpu, %.0f pn nodes/s; fairy-stockfish saw %d mates in %.0f ms\n",
                proved, static_cast<int>(sizeof CASES / sizeof CASES[0]), total_seconds * 1000,
                total_seconds > 0 ? total_nodes / total_seconds : 0.0, ref_found, total_ref_ms);
    return 0;
}
