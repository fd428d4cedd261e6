// Suicide endgame tables: time of "buildegtb" on one core, the CRC-32 of
// every file it writes (compared with tests/fixtures/stb_checksums.txt),
// and probe rates for two- and three-piece positions.
// "--giveaway" builds under the giveaway rules (with castling), "--plain"
// builds the three-piece tables with the plain scheme (every position
// recomputed in every pass), "--keep DIR" generates into DIR and leaves it
// there, "--probe-only DIR" skips generation and probes DIR's tables.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/options.h"
#include "platform/clock.h"
#include "position/board.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "stb/build.h"
#include "stb/stb.h"

#ifndef KOLVO_SOURCE_DIR
// With this fallback the fixture path is relative, so after main has entered the output directory
// it is looked up there. A build that passes an absolute source directory finds it from anywhere.
#define KOLVO_SOURCE_DIR "."
#endif

namespace {

// Reads the file in one call of at most 1 << 20 bytes, and the checksum covers just what was read.
// The size is zeroed first, so a file that cannot be opened reports 0 bytes and a CRC of 0.
uint32_t crc32_of(const std::string& path, long* size) {
    static signed char data[1 << 20];
    *size = 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    *size = static_cast<long>(std::fread(data, 1, sizeof data, f));
    std::fclose(f);
    return stb_crc32(data, *size);
}

// Expected "name crc" lines; returns the crc or -1 when the name is absent.
long expected_crc(const char* name) {
    // A missing fixture is treated like a missing name: the caller prints "-" and does not count a
    // difference.
    FILE* f = std::fopen(KOLVO_SOURCE_DIR "/tests/fixtures/stb_checksums.txt", "r");
    if (!f) return -1;
    char line[128], n[64];
    unsigned long c;
    long found = -1;
    // The loop does not stop at a match, so the last of several lines with the same name wins.
    while (std::fgets(line, sizeof line, f))
        if (line[0] != '#' && std::sscanf(line, "%63s %lx", n, &c) == 2 && !std::strcmp(n, name))
            found = static_cast<long>(c);
    std::fclose(f);
    return found;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void place_fen(const char* fen) {
    read_fen(fen);
}

// Runs whole rounds over the positions until at least one second has passed. The clock is read
// once per round, so three positions mean 60000 probes between readings, and the time of setting
// up each position is included.
double probe_rate(const char* const* fens, int count) {
    long n = 0;
    volatile int sink = 0;
    auto t0 = std::chrono::steady_clock::now();
    double s;
    do {
        for (int i = 0; i < count; i++) {
            place_fen(fens[i]);
            // The volatile sink keeps the compiler from dropping probes whose results nobody uses;
            // k & 1 alternates the argument between 0 and 1.
            for (int k = 0; k < 20000; k++) sink = sink + stb_probe(k & 1);
            n += 20000;
        }
        s = seconds_since(t0);
    } while (s < 1.0);
    return static_cast<double>(n) / s;
}

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    const char* keep = nullptr;
    int as_giveaway = 0;
    const char* probe_only = nullptr;
    for (int i = 1; i < argc; i++) {
        // An option that needs a DIR but comes last on the line is ignored, as is an unknown word.
        if (!std::strcmp(argv[i], "--plain")) stb_plain_build = 1;
        else if (!std::strcmp(argv[i], "--giveaway")) as_giveaway = 1;
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc) keep = argv[++i];
        else if (!std::strcmp(argv[i], "--probe-only") && i + 1 < argc) probe_only = argv[++i];
    }
    init_zobrist();
    variant = SUICIDE;
    set_piece_values(SUICIDE);
    giveaway = as_giveaway;

    char dir_template[] = "/tmp/kolvo_stb_XXXXXX";
    // "--probe-only" wins over "--keep" when both are given. mkdtemp fills in the X characters of
    // dir_template in place.
    std::string dir = probe_only ? probe_only : keep ? keep : mkdtemp(dir_template);
    if (keep) {
        std::string cmd = "mkdir -p '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) return 1;
    }
    // The table names and the log name are relative, so the process has to stand in the directory
    // before anything is loaded or built.
    if (chdir(dir.c_str()) != 0) {
        std::printf("cannot enter %s\n", dir.c_str());
        return 1;
    }

    double build_s = 0, build_cpu = 0;
    int differ = 0, files = 0;
    if (!probe_only) {
        stb_preload();
        // Text still buffered here would otherwise end up in the log once descriptor 1 is
        // redirected.
        std::fflush(stdout);
        // The progress dots go to a log; figures stay on stdout.
        const int saved = dup(1);
        const int log = open("buildegtb.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) dup2(log, 1);
        const long c0 = process_clock_ms();
        auto t0 = std::chrono::steady_clock::now();
        build_egtb();
        build_s = seconds_since(t0);
        build_cpu = static_cast<double>(process_clock_ms() - c0) / 1000.0;
        // Flushed before descriptor 1 is restored, so the last progress output lands in the log
        // that is parsed below.
        std::fflush(stdout);
        if (log >= 0) {
            dup2(saved, 1);
            close(log);
        }
        close(saved);
        // Every file the run writes, in the order of generation.
        FILE* order = std::fopen("buildegtb.log", "r");
        std::printf("%-16s %8s  %-8s %s\n", "file", "bytes", "crc32", "fixture");
        // Only a file with a fixture entry can count as different, and one such file makes the
        // exit status 1.
        auto report = [&](const std::string& name) {
            long size;
            const uint32_t crc = crc32_of(name, &size);
            const long want = expected_crc(name.c_str());
            const char* verdict = want < 0 ? "-" : static_cast<uint32_t>(want) == crc ? "same" : "DIFFERS";
            if (want >= 0 && static_cast<uint32_t>(want) != crc) differ++;
            files++;
            std::printf("%-16s %8ld  %08x %s\n", name.c_str(), size, crc, verdict);
        };
        report("stb/2pieces.bin");
        char line[256];
        while (order && std::fgets(line, sizeof line, order)) {
            char a, b, c;
            // The log doubles as the list of files: "Generating a vs b+c" leads to "stb/abc.bin".
            if (std::sscanf(line, "Generating %c vs %c+%c", &a, &b, &c) == 3) {
                char name[32];
                std::snprintf(name, sizeof name, "stb/%c%c%c.bin", a, b, c);
                report(name);
            }
        }
        if (order) std::fclose(order);
    } else {
        stb_preload();
    }

    stb_loaded = 1;
    const char* two[] = {"8/8/3k4/8/8/2N5/8/8 w - - 0 1", "8/8/8/8/4r3/8/1B6/8 b - - 0 1",
                         "8/3p4/8/8/8/8/8/6K1 w - - 0 1"};
    // The same placement with each side to move in turn.
    const char* three[] = {"8/8/3k4/8/8/2N5/5b2/8 w - - 0 1", "8/8/3k4/8/8/2N5/5b2/8 b - - 0 1"};
    const double r2 = probe_rate(two, 3), r3 = probe_rate(three, 2);
    std::printf("probes/s: two-piece %.0f, cached three-piece %.0f\n", r2, r3);
    if (!probe_only)
        std::printf("buildegtb: %.1f s wall, %.1f s processor, %d files, %d differ from the fixture (%s%s)\n", build_s,
                    build_cpu, files, differ, stb_plain_build ? "plain passes" : "memo passes",
                    as_giveaway ? ", giveaway" : "");
    // Only the temporary directory is deleted. Its path is absolute, so it still holds after the
    // chdir.
    if (!keep && !probe_only) {
        std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) return 1;
    }
    return differ ? 1 : 0;
}
