// Search node rate at a fixed depth over middlegame positions of each rule
// set, against fairy-stockfish (and, for normal chess, stockfish with one
// thread) searching the same positions for a fixed time. Rates use the
// processor time of each process. "--depth-offset N" deepens every search,
// "--ref-ms N" sets the reference engines' time per position, "--own" skips
// them, "--tt-size N" sets the entries per table, "--only NAME" searches one
// rule set, "--repeat N" times each of Kolvo's searches N times (default 3)
// and takes the median, as its searches are short next to the references'.
// "--positions FILE" searches the positions of FILE instead, one a line:
// "VARIANT DEPTH FEN" (crazyhouse hands in brackets after the board; lines
// starting with "#" are comments). "--search modern" searches with the modern
// profile, "--depth-nodes" prints the nodes searched up to each depth (for the
// effective branching factor). The signature line ("modern signature:" for
// that profile) sums the node counts, quiescence counts and chosen moves: it
// changes exactly when the searches do. The modern profile evaluates normal
// chess with data/normal.nnue when that file loads (a line says which).
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench_position.h"
#include "interface/report.h"
#include "uci_engine.h"

#include "eval/crazyhouse.h"
#include "eval/eval.h"
#include "eval/nnue.h"
#include "interface/game.h"
#include "interface/options.h"
#include "partner/partner.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

// Nodes searched up to the end of each depth of the last kolvo_search.
constexpr int DEPTH_SLOTS = 64;
long nodes_to_depth[DEPTH_SLOTS];

struct BenchCase {
    Variant v;
    const char* fen;
    const char* hands;
    int depth;
};

const BenchCase CASES[] = {
    {NORMAL, "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8", nullptr, 9},
    {NORMAL, "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", nullptr, 9},
    {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr, 8},
    {NORMAL, "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/P1N1BP2/1PPQB1PP/2KR3R w - - 0 14", nullptr, 9},
    {NORMAL, "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1 b - - 0 10", nullptr, 9},

    {CRAZYHOUSE, "rnb1kb1r/ppq2ppp/2pp4/4p3/1Q2n3/1P2P3/P1PPNPPP/R1B1KB1R w KQkq - 1 11", "[N] []", 7},
    {CRAZYHOUSE, "rnb1k2r/1p2qppp/2pQ4/p1bP4/1NN1p3/1PP1P3/P1P1N1PP/2B1KB1R w Kkq - 4 21", "[P] [r]", 7},
    {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[] []", 7},
    {CRAZYHOUSE, "r2qk2r/ppp2ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPP2PPP/R2QK2R w KQkq - 0 7", "[P] [p]", 7},

    {SUICIDE, "1nb1kb1r/rp1pn2p/2p2p1p/4p3/2P5/1P1P4/4PPPP/1N2KBNR w - - 0 9", nullptr, 10},
    {SUICIDE, "1nb1kb1r/3pn2p/5p2/1p5p/5p1P/3P1N2/3K2P1/5B1R w - - 0 16", nullptr, 10},
    {SUICIDE, "rnbqkbnr/pppp1ppp/8/4p3/8/3P4/PPP1PPPP/RNBQKBNR w - - 0 2", nullptr, 9},
    {SUICIDE, "rn1qkbnr/p1pb1ppp/1p6/3pp3/8/1P2P3/PBPP1PPP/RN1QKBNR w - - 0 5", nullptr, 9},

    {LOSERS, "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", nullptr, 13},
    {LOSERS, "rnbqkb1r/ppp2ppp/4pn2/3p4/3P4/2N1P3/PPP2PPP/R1BQKBNR w KQkq - 0 4", nullptr, 13},
};

// Nodes the reference searched in ms milliseconds; seconds receives its processor time.
long reference_search(UciEngine& e, const char* uci_variant, const std::string& fen, int ms, double* seconds) {
    if (uci_variant) e.send(std::string("setoption name UCI_Variant value ") + uci_variant);
    e.send("ucinewgame");
    e.send("position fen " + fen);
    e.send("isready");
    if (!e.wait_for("readyok")) return -1;
    double t0 = cpu_seconds_of(e.pid);
    e.send("go movetime " + std::to_string(ms));
    long nodes = 0;
    if (!e.wait_for("bestmove", nullptr, &nodes)) return -1;
    *seconds = cpu_seconds_of(e.pid) - t0;
    return nodes;
}

// Starts a reference engine on one thread with a small hash; 1 on success.
int start_reference(UciEngine& e, const std::string& exe) {
    if (exe.empty() || !e.start(exe)) return 0;
    e.send("setoption name Threads value 1");
    e.send("setoption name Hash value 16");
    return 1;
}

// Output of the search itself goes to /dev/null.
struct Silence {
    int saved = -1;
    Silence() {
        std::fflush(stdout);
        saved = dup(1);
        int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            close(null_fd);
        }
    }
    ~Silence() {
        std::fflush(stdout);
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
};

// Iterative deepening to depth with fresh tables, the way think deepens
// (full windows, no books, no proof-number search).
long kolvo_search(const BenchCase& c, int depth, double* seconds, Move* best) {
    set_up_position(c.v, c.fen, c.hands);
    reset_ecache();
    captures = 0;
    clear_tt();
    clear_qtt();
    clear_search_tables();
    reset_search_stats();
    use_xboard_mode(0);
    pondering = 0;
    max_depth = depth;
    time_budget = 100000000;
    search_start = read_clock();
    compute_phase();
    double t0 = cpu_seconds();
    {
        Silence quiet;
        for (iter_depth = 1; iter_depth <= depth; iter_depth++) {
            root_fail_low = 0;
            *best = root_search(-MATE, MATE, iter_depth);
            if (stop_search || game_result != RESULT_NONE) break;
            if (iter_depth < DEPTH_SLOTS) nodes_to_depth[iter_depth] = node_count;
        }
    }
    *seconds = cpu_seconds() - t0;
    game_result = RESULT_NONE;
    ply = 0;
    return node_count;
}

// Reads a positions file; exits with a message on a line it cannot read.
std::vector<BenchCase> read_positions(const char* path, std::vector<std::string>& fens) {
    std::vector<BenchCase> cases;
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "bench_search: cannot open %s\n", path);
        std::exit(2);
    }
    char line[512];
    std::vector<std::pair<Variant, int>> heads;
    while (std::fgets(line, sizeof line, f)) {
        char name[32];
        int depth = 0, used = 0;
        if (line[0] == '#' || line[0] == '\n') continue;
        if (std::sscanf(line, "%31s %d %n", name, &depth, &used) != 2 || depth < 1) {
            std::fprintf(stderr, "bench_search: %s: cannot read %s", path, line);
            std::exit(2);
        }
        Variant v = NORMAL;
        if (!std::strcmp(name, "crazyhouse")) v = CRAZYHOUSE;
        else if (!std::strcmp(name, "suicide")) v = SUICIDE;
        else if (!std::strcmp(name, "losers")) v = LOSERS;
        else if (std::strcmp(name, "normal")) {
            std::fprintf(stderr, "bench_search: %s: unknown rule set %s\n", path, name);
            std::exit(2);
        }
        std::string fen = line + used;
        while (!fen.empty() && (fen.back() == '\n' || fen.back() == '\r')) fen.pop_back();
        fens.push_back(fen);
        heads.push_back({v, depth});
    }
    std::fclose(f);
    for (size_t i = 0; i < heads.size(); i++)
        cases.push_back({heads[i].first, fens[i].c_str(), nullptr, heads[i].second});
    return cases;
}

struct Totals {
    long nodes = 0, fsf_nodes = 0, sf_nodes = 0;
    double seconds = 0, fsf_seconds = 0, sf_seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    int offset = 0;
    int ref_ms = 1500;
    int own_only = 0;
    int repeat = 3;
    int depth_nodes = 0;
    const char* only = nullptr;
    const char* positions = nullptr;
    char why[OPTION_REASON_SIZE];
    // The network is loaded below from the source tree, not by the options.
    nnue_hold_loading(1);
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "--own")) own_only = 1;
        else if (!std::strcmp(argv[i], "--depth-nodes")) depth_nodes = 1;
    for (int i = 1; i + 1 < argc; i++) {
        if (!std::strcmp(argv[i], "--depth-offset")) offset = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--ref-ms")) ref_ms = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--tt-size")) tt_size = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--only")) only = argv[i + 1];
        if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--positions")) positions = argv[i + 1];
        if (!std::strcmp(argv[i], "--search") && !set_engine_option(FOR_UCI | FOR_XBOARD, "Search", argv[i + 1], why)) {
            std::fprintf(stderr, "%s\n", why);
            return 2;
        }
    }
    // The modern profile evaluates with the shipped network when there is
    // one; the classic one never reads it, so its runs do not load it.
    char net_why[NNUE_REASON_SIZE] = "";
    const std::string net_path = std::string(KOLVO_SOURCE_DIR) + "/data/" + NNUE_NORMAL_FILE;
    const int have_net = search_profile == PROFILE_MODERN && nnue_load(net_path.c_str(), NORMAL, net_why);
    // And the other rule sets' networks that are shipped.
    std::string other_nets;
    for (int slot = 1; search_profile == PROFILE_MODERN && slot < NNUE_SLOTS; slot++) {
        const std::string path = std::string(KOLVO_SOURCE_DIR) + "/data/" + nnue_file_name(slot);
        char other_why[NNUE_REASON_SIZE];
        if (nnue_load(path.c_str(), nnue_slot_variant(slot), other_why)) other_nets += std::string(" ") + nnue_file_name(slot);
    }
    nnue_hold_loading(0);
    std::vector<std::string> fens;
    const std::vector<BenchCase> cases =
        positions ? read_positions(positions, fens) : std::vector<BenchCase>(std::begin(CASES), std::end(CASES));
    init_zobrist();
    {
        Silence quiet;
        init_zh_tables();
        alloc_tt();
        alloc_ecache();
    }
    UciEngine fsf, sf;
    const int have_fsf = !own_only && start_reference(fsf, find_exe("fairy-stockfish"));
    const int have_sf = !own_only && start_reference(sf, find_exe("stockfish"));
    if (!own_only) {
        std::printf("fairy-stockfish: %s\n", have_fsf ? fsf.name.c_str() : "not found");
        std::printf("stockfish: %s\n", have_sf ? sf.name.c_str() : "not found");
        // The engines take turns; pinned to one core, each runs alone on it.
        cpu_set_t cpus;
        const int allowed = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
        if (allowed == 1)
            std::printf("one core: the engines search one after the other on it\n");
        else
            std::printf("note: %d cores allowed; for the comparison run under \"taskset -c N\"\n", allowed);
        std::printf("kolvo: median of %d runs of each search; references: %d ms per position, 1 thread, 16 MB\n",
                    repeat, ref_ms);
    }

    Totals totals[5];
    long sig_nodes = 0, sig_qnodes = 0;
    uint32_t sig_moves = 0;
    for (const auto& c : cases) {
        if (only && std::strcmp(only, variant_name(c.v))) continue;
        const int depth = c.depth + offset;
        double secs = 0;
        Move best;
        long nodes = 0;
        std::vector<double> times;
        for (int r = 0; r < repeat; r++) {
            const long n = kolvo_search(c, depth, &secs, &best);
            if (r > 0 && n != nodes) std::printf("warning: repeated search gave %ld nodes, not %ld\n", n, nodes);
            nodes = n;
            times.push_back(secs);
        }
        std::sort(times.begin(), times.end());
        secs = times[times.size() / 2];
        Totals& t = totals[c.v];
        t.nodes += nodes;
        t.seconds += secs;
        if (depth_nodes) {
            std::printf("%-10s nodes to depth:", variant_name(c.v));
            for (int d = 1; d <= depth && d < DEPTH_SLOTS; d++) std::printf(" %d:%ld", d, nodes_to_depth[d]);
            std::printf("\n");
        }
        std::printf("%-10s d%-2d %10ld nodes %6.2f s %5.2f Mn/s", variant_name(c.v), depth, nodes, secs,
                    secs > 0 ? static_cast<double>(nodes) / secs / 1e6 : 0.0);
        // Node counts and best moves must not change with speed work.
        std::printf(" q %9ld best %d-%d/%d", qnode_count, best.from, best.target, best.promoted);
        sig_nodes += nodes;
        sig_qnodes += qnode_count;
        sig_moves = sig_moves * 31u + static_cast<uint32_t>(best.from * 144 * 16 + best.target * 16 + best.promoted);
        if (have_fsf) {
            double rs = 0;
            long rn = reference_search(fsf, reference_variant_name(c.v), reference_fen(c.fen, c.hands), ref_ms, &rs);
            if (rn > 0 && rs > 0) {
                t.fsf_nodes += rn;
                t.fsf_seconds += rs;
                std::printf(" | fsf %5.2f Mn/s", static_cast<double>(rn) / rs / 1e6);
            }
        }
        if (have_sf && c.v == NORMAL) {
            double rs = 0;
            long rn = reference_search(sf, nullptr, c.fen, ref_ms, &rs);
            if (rn > 0 && rs > 0) {
                t.sf_nodes += rn;
                t.sf_seconds += rs;
                std::printf(" | sf %5.2f Mn/s", static_cast<double>(rn) / rs / 1e6);
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (have_fsf) fsf.stop();
    if (have_sf) sf.stop();

    std::printf("\n");
    std::string summary = "search nps:";
    for (Variant v : {NORMAL, CRAZYHOUSE, SUICIDE, LOSERS}) {
        const Totals& t = totals[v];
        if (!t.nodes || t.seconds <= 0) continue;
        double rate = static_cast<double>(t.nodes) / t.seconds;
        char line[256];
        std::snprintf(line, sizeof line, " %s %.2fM", variant_name(v), rate / 1e6);
        summary += line;
        std::printf("%-10s kolvo %6.2f Mn/s", variant_name(v), rate / 1e6);
        if (t.fsf_seconds > 0) {
            double fr = static_cast<double>(t.fsf_nodes) / t.fsf_seconds;
            std::printf("  fairy-stockfish %5.2f Mn/s  ratio %5.2f", fr / 1e6, rate / fr);
            std::snprintf(line, sizeof line, " (%.2fx fsf", rate / fr);
            summary += line;
            if (t.sf_seconds > 0) {
                double sr = static_cast<double>(t.sf_nodes) / t.sf_seconds;
                std::printf("  stockfish %5.2f Mn/s  ratio %5.2f", sr / 1e6, rate / sr);
                std::snprintf(line, sizeof line, ", %.2fx sf", rate / sr);
                summary += line;
            }
            summary += ")";
        }
        std::printf("\n");
    }
    if (search_profile == PROFILE_MODERN)
        std::printf("network: %s (%s kernels)%s%s\n", have_net ? net_path.c_str() : net_why, nnue_kernel_name(),
                    other_nets.empty() ? "" : "; also", other_nets.c_str());
    std::printf("%ssignature: nodes %ld qnodes %ld moves %08x\n", search_profile == PROFILE_MODERN ? "modern " : "", sig_nodes, sig_qnodes, static_cast<unsigned>(sig_moves));
    std::printf("%s\n", summary.c_str());
    return 0;
}
