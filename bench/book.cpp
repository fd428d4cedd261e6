// BinBook build and probe speed: builds a book from 10000 generated games
// (games per second, positions kept, file size), then times probes along
// those games and, when data/nbook.bin is there, in the shipped book.
// No reference engine builds this kind of book, so no ratio is printed.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "interface/game.h"
#include "interface/options.h"
#include "position/notation.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/zobrist.h"

namespace {

// Sets both the length of the PGN and the divisor of the games per second figure.
constexpr int GAMES = 10000;
// At most 60 plies, so 30 full moves a game; a game that runs out of legal moves earlier is
// shorter.
constexpr int PLIES = 60;

// Wall time from a clock that never steps back, so differences between two calls are valid even
// when the system time is changed.
double now_s() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A fixed seed gives the same games on every run; the state runs on from game to game, so the
// games differ from each other.
uint64_t rng_state = 20261224;
// Returns 0 to n - 1; n must be positive, as it is the divisor.
int next_random(int n) {
    // A linear congruential step that relies on unsigned overflow, modulo 2 to the 64th. The low
    // bits of such a generator repeat quickly, so the top 31 are used, and these also fit an int.
    rng_state = rng_state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((rng_state >> 33) % static_cast<uint64_t>(n));
}

// Games that share openings as real collections do: each ply picks among
// the first few legal moves in generation order, the first ones more often.
std::string make_games(std::vector<std::vector<Move>>* lines) {
    std::string pgn;
    for (int g = 0; g < GAMES; g++) {
        init_game();
        compute_hash();
        game_ply = 0;
        // The start position takes slot 0 of the history, so the hash has to be computed first.
        hash_history[0] = hash;
        pgn += "[Event \"bench " + std::to_string(g + 1) + "\"]\n[Result \"*\"]\n\n";
        std::vector<Move> line;
        for (int p = 0; p < PLIES; p++) {
            Move list[MAX_MOVES];
            gen_moves(list);
            // Both values are taken before the trial moves: checked tells check_legal whether the
            // mover stood in check before its move.
            int count = num_moves, checked = in_check();
            Move legal[MAX_MOVES];
            int n = 0;
            for (int i = 0; i < count; i++) {
                make_move(list, i);
                // The legality test runs with the move on the board, so it has to stay between
                // make_move and unmake_move.
                if (check_legal(list, i, checked)) legal[n++] = list[i];
                unmake_move(list, i);
            }
            // Mate or stalemate: the game ends here with the moves it has.
            if (n == 0) break;
            int spread = p < 8 ? 3 : 6;
            // The product of two draws leans towards 0. With a spread of 3 the nine products are 0
            // five times, then 1, 2, 2 and 4; divided by 3, eight give pick 0 and one gives pick
            // 1. With 6 the highest pick is 25 / 6 = 4.
            int pick = next_random(spread) * next_random(spread) / spread;
            if (pick >= n) pick = n - 1;
            char san[MOVE_TEXT_SIZE], coord[MOVE_TEXT_SIZE];
            // Both texts are made before the move is recorded, since SAN depends on the position
            // the move is played from.
            move_to_san(san, legal[pick]);
            move_to_coord(coord, legal[pick]);
            // Only White's plies carry a number: p = 0 gives "1. ", p = 2 gives "2. ".
            if (p % 2 == 0) pgn += std::to_string(p / 2 + 1) + ". ";
            pgn += san;
            pgn += p % 10 == 9 ? "\n" : " ";
            line.push_back(legal[pick]);
            record_game_move(legal[pick], coord);
        }
        pgn += "*\n\n";
        lines->push_back(line);
    }
    return pgn;
}

// Mean milliseconds per probe over positions along the first games.
double time_probes(const std::vector<std::vector<Move>>& lines, int* probes) {
    fflush(stdout);
    // Keeps the real stdout open under a second descriptor while the stream points at /dev/null.
    int saved = dup(1);
    FILE* null = std::freopen("/dev/null", "w", stdout);
    double start = now_s();
    *probes = 0;
    // At most 200 games of 20 plies, so no more than 4000 probes; shorter lines give fewer.
    for (size_t g = 0; g < 200 && g < lines.size(); g++) {
        init_game();
        compute_hash();
        game_ply = 0;
        for (size_t p = 0; p < 20 && p < lines[g].size(); p++) {
            book_learn_count = 0;
            ply = 1;
            probe_binbook();
            ply = 0;
            ++*probes;
            char coord[MOVE_TEXT_SIZE];
            move_to_coord(coord, lines[g][p]);
            record_game_move(lines[g][p], coord);
        }
    }
    // The time includes replaying the moves between probes. The divisor falls back to 1 when there
    // were no probes.
    double ms = (now_s() - start) * 1000.0 / (*probes ? *probes : 1);
    // Text still buffered has to go to /dev/null before descriptor 1 is the real output again.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    (void)null;
    return ms;
}

}  // namespace

int main() {
    set_default_settings();
    init_zobrist();
    variant = NORMAL;
    set_piece_values(NORMAL);
    // A writable array, because mkdtemp replaces the X's in place. The relative file names below
    // then all land in this directory.
    char dir[] = "/tmp/kolvo_bench_book_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;

    std::vector<std::vector<Move>> lines;
    double t0 = now_s();
    std::string pgn = make_games(&lines);
    std::printf("generated %d games (%zu bytes of PGN) in %.2f s\n", GAMES, pgn.size(), now_s() - t0);
    FILE* f = std::fopen("games.pgn", "w");
    std::fwrite(pgn.data(), 1, pgn.size(), f);
    std::fclose(f);

    // The build as the "book" command does it, without the prompts.
    FILE* in = std::fopen("games.pgn", "r");
    GDBM_FILE db = gdbm_open(binbook_name(NORMAL), BINBOOK_BLOCK_SIZE, GDBM_NEWDB | GDBM_FAST, 0664, nullptr);
    if (!in || !db || !set_keycache(DEFAULT_KEYCACHE_SIZE)) return 1;
    fflush(stdout);
    int saved = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    double b0 = now_s();
    // The game number is a global that the loop itself advances, starting from 1.
    for (pgn_game_number = 1; !std::feof(in); pgn_game_number++) {
        read_pgn_headers(in);
        add_pgn_game(in, db);
    }
    double read_s = now_s() - b0;
    free_keycache();
    // Weeding counts towards build_s but not towards read_s, which was taken before it.
    long positions = weed_binbook(db);
    double build_s = now_s() - b0;
    // Closed before the stat below, so that the size is that of the finished file.
    gdbm_close(db);
    std::fclose(in);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    struct stat st {};
    stat(binbook_name(NORMAL), &st);
    std::printf("build: %d games in %.2f s (reading %.2f s): %.0f games/s; %ld positions kept, %ld bytes\n",
                GAMES, build_s, read_s, GAMES / build_s, positions, static_cast<long>(st.st_size));

    int probes = 0;
    double ms = time_probes(lines, &probes);
    std::printf("probe (generated book): %d probes, %.3f ms each\n", probes, ms);

    double shipped_ms = -1;
    std::string shipped = std::string(KOLVO_BENCH_SOURCE_DIR) + "/data/nbook.bin";
    if (access(shipped.c_str(), R_OK) == 0) {
        // symlink fails when the name exists, so the generated book has to go before the shipped
        // one can take its place.
        std::remove(binbook_name(NORMAL));
        if (symlink(shipped.c_str(), binbook_name(NORMAL)) == 0) {
            shipped_ms = time_probes(lines, &probes);
            std::printf("probe (data/nbook.bin): %d probes, %.3f ms each\n", probes, shipped_ms);
        }
    }
    // If the name is a link by now, this removes the link and leaves the shipped book alone.
    std::remove(binbook_name(NORMAL));
    std::remove("games.pgn");
    // rmdir needs an empty directory, hence the removals first.
    if (chdir("/") == 0) rmdir(dir);
    std::printf("summary: build %.0f games/s, %ld positions in %ld bytes, probe %.3f ms\n", GAMES / build_s,
                positions, static_cast<long>(st.st_size), ms);
    return 0;
}
