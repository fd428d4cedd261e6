// Learning-file rates: appending records one by one (lock, header, record,
// header) and loading a full ring of 49999 records into the table, as think
// does before every search of more than half a second.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "book/learn.h"
#include "interface/options.h"
#include "position/board.h"
#include "position/zobrist.h"
#include "search/tt.h"

namespace {

constexpr int LOADS = 20;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    set_default_settings();
    char dir[] = "/tmp/kolvo_bench_learn_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    init_zobrist();
    variant = NORMAL;
    init_game();
    compute_hash();
    tt_size = 300000;
    alloc_tt();
    learn_files[0] = std::fopen("standard.lrn", "wb+");
    if (!learn_files[0]) return 1;

    // Quiet appends: the line learn_position prints goes to /dev/null.
    std::fflush(stdout);
    const int saved = dup(fileno(stdout));
    if (saved < 0 || !std::freopen("/dev/null", "w", stdout)) return 1;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < LEARN_SLOTS; i++) {
        hash = static_cast<uint32_t>(i) * 2654435761u;
        learn_position(i % 2000, i % 40, 1 + i % 20);
    }
    const double append = seconds_since(t0);
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < LOADS; i++) load_learned_positions();
    const double load = seconds_since(t0) / LOADS;

    std::printf("append: %d records in %.3f s, %.1f us each\n", LEARN_SLOTS, append,
                 append * 1e6 / LEARN_SLOTS);
    std::printf("load of a full file (%d records): %.2f ms\n", LEARN_SLOTS, load * 1e3);
    std::printf("summary: append %.1f us, full load %.2f ms\n", append * 1e6 / LEARN_SLOTS, load * 1e3);
    std::fclose(learn_files[0]);
    std::remove("standard.lrn");
    if (chdir("/") == 0) rmdir(dir);
    free_tt();
    return 0;
}
