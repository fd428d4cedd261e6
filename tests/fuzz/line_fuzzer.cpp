// libFuzzer target on the command-line handler: each input is a list of lines
// fed to process_line from a fresh game, after which the position must be
// consistent (piece list, keys recomputed from scratch, hands) and perft 1
// must run on it. Standard input is empty and standard output discarded.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "eval/eval.h"
#include "interface/commands.h"
#include "interface/game.h"
#include "interface/options.h"
#include "interface/report.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/perft.h"
#include "position/zobrist.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

void fresh_game() {
    giveaway = 0;
    reset_game(0);
    hash_history[0] = hash;
    use_xboard_mode(0);
    post_thinking = 0;
    edit_mode = 0;
    auto_mode = 0;
    analyze_mode = 0;
    pondering = 0;
    force_mode = 1;
    max_depth = 2;
}

// Lines left out: the ones that end the process or start work of any length
// (the depth of perft and sd, book and table building, the speed test).
bool left_out(const char* line) {
    char low[8] = {};
    for (int i = 0; i < 7 && line[i]; i++)
        low[i] = line[i] >= 'A' && line[i] <= 'Z' ? static_cast<char>(line[i] - 'A' + 'a') : line[i];
    if (!std::strcmp(low, "quit") || !std::strcmp(low, "exit")) return true;
    for (const char* w : {"perft", "sd", "book", "buildeg", "speed", "auto"})
        if (!std::strncmp(low, w, std::strlen(w))) return true;
    return false;
}

void fail(const char* why) {
    std::fprintf(stderr, "inconsistent position: %s\n", why);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_default_settings();
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    if (!std::freopen("/dev/null", "r", stdin)) return 0;
    tt_size = 1 << 12;
    ecache_size = 1 << 12;
    alloc_tt();
    alloc_ecache();
    init_zobrist();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fresh_game();
    size_t at = 0;
    while (at < size) {
        char line[LINE_SIZE];
        int n = 0;
        while (at < size && data[at] != '\n') {
            if (n < LINE_SIZE - 1) line[n++] = static_cast<char>(data[at]);
            at++;
        }
        at++;
        if (n > 0 && line[n - 1] == '\r') n--;
        line[n] = '\0';
        if (!left_out(line)) process_line(line);
        // Analysis leaves its flag set; the next line sees it as the loop would.
        ply = 0;
    }

    if (!check_board(0)) fail("piece list");
    for (int c = 0; c < 2; c++)
        for (int p = 0; p < 16; p++)
            if (holding[c][p] < 0) fail("negative hand");
    const uint32_t h = hash, hh = hold_hash;
    compute_hash();
    if (h != hash) fail("board key");
    if (hh != hold_hash) fail("hand key");
    perft_nodes = 0;
    perft(1);
    return 0;
}
