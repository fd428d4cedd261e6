#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interface/report.h"
#include "position/notation.h"
#include "position_setup.h"
#include "proof/pn.h"
#include "search_setup.h"
#include "snapshot.h"
#include "stb/build.h"
#include "stb/probe.h"
#include "stb/stb.h"

// While refuse_from is set, every allocation of at least that many bytes
// fails, as under a low memory limit (a sanitizer build cannot run under one).
namespace {
std::size_t refuse_from = 0;
}

void* operator new(std::size_t size) {
    if (refuse_from && size >= refuse_from) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Not inlined, so that no caller sees free() meet a pointer from new.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Checksums of files from a full "buildegtb" (see tests/fixtures).
constexpr unsigned TWO_PIECE_CRC = 0x122fad86u;
constexpr unsigned NNN_CRC = 0x3a904d24u;

int two_index(int side, int w, int b) { return (side * 32 + stb_half[w]) * 64 + b; }
int three_index(int side, int w, int b1, int b2) { return ((side * 32 + stb_half[w]) * 64 + b1) * 64 + b2; }
int index_of(const char* sq) { return (sq[1] - '1') * 8 + (sq[0] - 'a'); }

// Only these two pieces on the board, side to move given.
void board_with_two(int a, int as, int b, int bs, int side) {
    setup(SUICIDE, "8/8/8/8/8/8/8/8 w - - 0 1");
    board[sq_from64[as]] = a;
    board[sq_from64[bs]] = b;
    rebuild_piece_list();
    white_to_move = side;
}

std::string run_quiet(void (*f)()) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// Runs in a fresh directory with the table buffers allocated; the two-piece
// tables are generated once per process (tests run as separate processes).
class Stb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        select_rules(SUICIDE);
        testing::internal::CaptureStdout();
        stb_preload();
        build_all_two_piece();
        testing::internal::GetCapturedStdout();
        two_piece_copy.assign(stb_two_piece, stb_two_piece + STB_TWO_BYTES);
    }
    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/kolvo_stb_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        ASSERT_EQ(mkdir("stb", 0777), 0);
        select_rules(SUICIDE);
        std::memcpy(stb_two_piece, two_piece_copy.data(), STB_TWO_BYTES);
        stb_two_valid = 1;
        stb_loaded = 1;
        stb_clear_cache();
        stb_build_key = -1;
        stb_build_table = nullptr;
    }
    void TearDown() override {
        EXPECT_EQ(chdir(old_dir), 0);
        std::string cmd = std::string("rm -rf '") + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        giveaway = 0;
    }
    static int probe(const char* fen) {
        setup(SUICIDE, fen);
        return stb_probe(white_to_move);
    }
    // A three-piece file whose byte i is a function of i and the key, each a
    // value a table can hold: 0, an even win or an odd loss.
    static void write_marked(const char* name, int mark) {
        std::vector<signed char> t(STB_THREE_SIZE);
        for (int i = 0; i < STB_THREE_SIZE; i++) t[i] = static_cast<signed char>(marked(i, mark));
        FILE* f = std::fopen(name, "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(t.data(), 1, t.size(), f), t.size());
        std::fclose(f);
    }
    static int marked(int index, int mark) {
        const int n = (index * 7 + mark) % 127;
        return n == 0 ? 0 : n < 64 ? 2 * n : 1 - 2 * (n - 63);
    }

    static std::vector<signed char> two_piece_copy;
    char old_dir[4096];
    char dir[64];
};
std::vector<signed char> Stb::two_piece_copy;

TEST_F(Stb, SquareTablesAreSymmetriesOfTheBoard) {
    int seen[32] = {0};
    for (int i = 0; i < 64; i++) {
        EXPECT_EQ(stb_mirror[stb_mirror[i]], i);
        EXPECT_EQ(rank_of[sq_from64[stb_mirror[i]]], rank_of[sq_from64[i]]);
        EXPECT_EQ(file_of[sq_from64[stb_mirror[i]]], 9 - file_of[sq_from64[i]]);
        EXPECT_EQ(stb_rotate[stb_rotate[i]], i);
        EXPECT_EQ(stb_half[i] >= 0, file_of[sq_from64[i]] <= 4);
        if (stb_half[i] >= 0) seen[stb_half[i]]++;
    }
    for (int n : seen) EXPECT_EQ(n, 1);
    int tables = 0;
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++) {
            EXPECT_EQ(stb_pair_index[a][b] >= 0, a <= b);
            if (a <= b) {
                EXPECT_EQ(stb_pair_index[a][b], tables++);
            }
        }
    EXPECT_EQ(tables, STB_TWO_TABLES);
}

TEST_F(Stb, TwoPieceImageMatchesTheFullBuild) {
    EXPECT_EQ(stb_crc32(stb_two_piece, STB_TWO_BYTES), TWO_PIECE_CRC);
}

TEST_F(Stb, TwoPieceEdgeValues) {
    const signed char* pk = stb_two_piece + stb_pair_index[0][5] * STB_TWO_SIZE;
    const signed char* pn = stb_two_piece + stb_pair_index[0][1] * STB_TWO_SIZE;
    // A white pawn blocked by the knight, white to move: no move, equal material.
    EXPECT_EQ(pn[two_index(1, index_of("d4"), index_of("d5"))], 0);
    EXPECT_EQ(probe("8/8/8/3n4/3P4/8/8/8 w - - 0 1"), 0);
    // Invalid combinations hold 0: pawn on rank 1 or 8, both on one square.
    EXPECT_EQ(pk[two_index(1, index_of("a1"), index_of("h8"))], 0);
    EXPECT_EQ(pk[two_index(0, index_of("b8"), index_of("h3"))], 0);
    EXPECT_EQ(pk[two_index(0, index_of("c4"), index_of("c4"))], 0);
    // Must capture and so loses its last piece: the opponent wins at once.
    EXPECT_EQ(probe("8/8/8/3k4/4K3/8/8/8 w - - 0 1"), -127);
    // The only move is a capture of the pawn, leaving the king alone.
    EXPECT_EQ(probe("8/8/8/8/8/8/3p4/4K3 w - - 0 1"), -127);
}

TEST_F(Stb, KingAgainstKingIsSymmetricUnderColourExchange) {
    const signed char* kk = stb_two_piece + stb_pair_index[5][5] * STB_TWO_SIZE;
    int decided = 0;
    for (int side = 0; side < 2; side++)
        for (int w = 0; w < 64; w++) {
            if (stb_half[w] < 0) continue;
            for (int b = 0; b < 64; b++) {
                if (b == w) continue;
                const int v = kk[two_index(side, w, b)];
                EXPECT_NE(v, STB_UNKNOWN);
                if (v) decided++;
                // The same game with the colours exchanged: black king on w,
                // white king on b, the other side to move.
                board_with_two(WKING, b, BKING, w, 1 - side);
                EXPECT_EQ(stb_probe(white_to_move), v) << side << " " << w << " " << b;
            }
        }
    EXPECT_GT(decided, 0);
}

TEST_F(Stb, ColourExchangeReadsTheSameByte) {
    const signed char* nr = stb_two_piece + stb_pair_index[1][3] * STB_TWO_SIZE;
    const int byte = nr[two_index(1, index_of("c3"), index_of("e6"))];
    EXPECT_EQ(probe("8/8/4r3/8/8/2N5/8/8 w - - 0 1"), byte);
    EXPECT_EQ(probe("8/8/4R3/8/8/2n5/8/8 b - - 0 1"), byte);
    // A black pawn against a white king: rotated, so the pawn on d7 walks up
    // from e2 of the pawn-king table (mirrored to d2), the king g1 to b8 (g8).
    const signed char* pk = stb_two_piece + stb_pair_index[0][5] * STB_TWO_SIZE;
    EXPECT_EQ(probe("8/3p4/8/8/8/8/8/6K1 b - - 0 1"), pk[two_index(1, index_of("d2"), index_of("g8"))]);
    EXPECT_EQ(probe("8/3p4/8/8/8/8/8/6K1 w - - 0 1"), pk[two_index(0, index_of("d2"), index_of("g8"))]);
}

TEST_F(Stb, ThreePieceProbeMapsOntoTheStoredTable) {
    // Key of a white knight against a black bishop and rook: N, B, R.
    write_marked("stb/NBR.bin", 0);
    // Black rook first on the board, so the pair is exchanged; the knight
    // on g-file mirrors all three squares.
    EXPECT_EQ(probe("8/8/8/8/8/8/6N1/r6b w - - 0 1"),
              marked(three_index(1, index_of("b2"), index_of("a1"), index_of("h1")), 0));
    // Two white pieces against one black piece and no pawn: colours are
    // exchanged, nothing rotated (rook a1, bishop c1 against the knight e5).
    EXPECT_EQ(probe("8/8/8/4n3/8/8/8/R1B5 b - - 0 1"),
              marked(three_index(1, index_of("d5"), index_of("f1"), index_of("h1")), 0));
    // With a pawn among them the board is also rotated: bishop a1 and pawn
    // c2 against the black knight d8 give the knight on e1, mirrored to d1.
    write_marked("stb/NPB.bin", 5);
    EXPECT_EQ(probe("3n4/8/8/8/8/8/2P5/B7 w - - 0 1"),
              marked(three_index(0, index_of("d1"), index_of("c7"), index_of("a8")), 5));
    // More than three pieces, or a side without pieces: no information.
    EXPECT_EQ(probe("8/8/8/4n3/8/8/8/R1BK4 b - - 0 1"), STB_UNKNOWN);
    EXPECT_EQ(probe("8/8/8/8/8/8/8/R1B5 b - - 0 1"), STB_UNKNOWN);
}

TEST_F(Stb, CacheReplacesTheLeastRecentlyUsedTable) {
    // Ten materials with the white knight as single piece.
    const char* pairs[10][2] = {{"n", "n"}, {"n", "b"}, {"n", "r"}, {"n", "q"}, {"n", "k"},
                                {"b", "b"}, {"b", "r"}, {"b", "q"}, {"b", "k"}, {"r", "r"}};
    const char letters[] = "nbrqk";
    const char upper[] = "NBRQK";
    std::vector<std::string> fens;
    for (int i = 0; i < 10; i++) {
        const char* a = pairs[i][0];
        const char* b = pairs[i][1];
        char name[32];
        std::snprintf(name, sizeof name, "stb/N%c%c.bin", upper[std::strchr(letters, a[0]) - letters],
                      upper[std::strchr(letters, b[0]) - letters]);
        write_marked(name, i);
        fens.push_back(std::string("8/8/8/8/8/8/8/N1") + a + "1" + b + "3 w - - 0 1");
    }
    for (int i = 0; i < 8; i++) probe(fens[i].c_str());
    probe(fens[0].c_str());  // material 0 is used again: material 1 is now the oldest
    const int key1 = stb_slots[1].key;
    EXPECT_EQ(probe(fens[8].c_str()), marked(three_index(1, 0, 2, 4), 8));
    int keys_seen = 0;
    for (const StbCacheSlot& s : stb_slots) {
        EXPECT_NE(s.key, key1);
        keys_seen += s.key >= 0;
    }
    EXPECT_EQ(keys_seen, STB_CACHE_SLOTS);
    EXPECT_EQ(probe(fens[0].c_str()), marked(three_index(1, 0, 2, 4), 0));  // still cached
    EXPECT_EQ(probe(fens[9].c_str()), marked(three_index(1, 0, 2, 4), 9));
    EXPECT_EQ(probe(fens[1].c_str()), marked(three_index(1, 0, 2, 4), 1));  // read again
}

TEST_F(Stb, MissingOrShortThreePieceFileIsRetried) {
    const char* fen = "8/8/8/8/8/8/8/N1n1n3 w - - 0 1";
    for (int i = 0; i < 2; i++) EXPECT_EQ(probe(fen), STB_UNKNOWN);
    // The failed attempt left the slot empty; a file that appears is read.
    for (const StbCacheSlot& s : stb_slots) EXPECT_EQ(s.key, -1);
    FILE* f = std::fopen("stb/NNN.bin", "w");
    std::fputs("short", f);
    std::fclose(f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(probe(fen), STB_UNKNOWN);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "stb/NNN.bin is shorter than 262144 bytes: table not used.\n");
    write_marked("stb/NNN.bin", 3);
    EXPECT_EQ(probe(fen), marked(three_index(1, 0, 2, 4), 3));
}

TEST_F(Stb, MissingFileEmptiesTheOldestSlot) {
    write_marked("stb/NNN.bin", 1);
    probe("8/8/8/8/8/8/8/N1n1n3 w - - 0 1");
    ASSERT_GE(stb_slots[0].key, 0);
    for (int i = 1; i < STB_CACHE_SLOTS; i++) stb_slots[i] = {1000 + i, 100 + i};
    EXPECT_EQ(probe("8/8/8/8/8/8/8/N1b1b3 w - - 0 1"), STB_UNKNOWN);
    EXPECT_EQ(stb_slots[0].key, -1);  // the knights' table was discarded
}

TEST_F(Stb, PreloadRefusesATwoPieceFileOfTheWrongSize) {
    const long sizes[] = {0, STB_TWO_BYTES - 1, STB_TWO_BYTES + 1, STB_TWO_BYTES};
    for (long size : sizes) {
        std::vector<signed char> bytes(static_cast<size_t>(size), 6);
        FILE* f = std::fopen("stb/2pieces.bin", "w");
        if (size) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        testing::internal::CaptureStdout();
        const int ok = stb_preload();
        const std::string out = testing::internal::GetCapturedStdout();
        if (size == STB_TWO_BYTES) {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(out,
                      "Two-piece suicide endgame tables preloaded (using 84 kB of memory)\n"
                      "Three-piece suicide endgame table cache 2048 kB\n");
        } else {
            EXPECT_EQ(ok, 0) << size;
            EXPECT_NE(out.find(size > STB_TWO_BYTES ? "longer" : "shorter"), std::string::npos) << out;
            EXPECT_EQ(stb_two_valid, 0);
        }
    }
    std::remove("stb/2pieces.bin");
    testing::internal::CaptureStdout();
    EXPECT_EQ(stb_preload(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("No suicide endgame tables"), std::string::npos);
}

TEST_F(Stb, LookupAndBuildWithoutTheirBuffers) {
    stb_two_valid = 0;
    setup(SUICIDE, "8/8/8/3k4/4K3/8/8/8 w - - 0 1");
    EXPECT_EQ(run_quiet(stb_lookup), "No two-piece suicide endgame tables loaded: 'buildegtb' generates them.\n");
    stb_two_valid = 1;
    EXPECT_EQ(run_quiet(stb_lookup), "Value : -127\n");
    setup(SUICIDE, nullptr);
    EXPECT_EQ(run_quiet(stb_lookup), "Value : -128\n");

    signed char* saved = stb_two_piece;
    stb_two_piece = nullptr;
    setup(SUICIDE, "8/8/8/3k4/4K3/8/8/8 w - - 0 1");
    EXPECT_EQ(stb_probe(white_to_move), STB_UNKNOWN);
    EXPECT_EQ(run_quiet(build_egtb),
              "Cannot generate the suicide endgame tables: their memory could not be allocated.\n");
    stb_two_piece = saved;
    struct stat st;
    EXPECT_NE(stat("stb/2pieces.bin", &st), 0);
}

std::vector<signed char> read_bytes(const char* name) {
    std::vector<signed char> bytes;
    if (FILE* f = std::fopen(name, "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<signed char>(c));
        std::fclose(f);
    }
    return bytes;
}

TEST_F(Stb, TableFilesAreWrittenWholeOrNotAtAll) {
    std::vector<signed char> data(STB_THREE_SIZE, 5);
    // An old short file is replaced whole; no temporary file is left.
    FILE* f = std::fopen("stb/KKK.bin", "w");
    std::fputs("old", f);
    std::fclose(f);
    EXPECT_EQ(stb_write_table("stb/KKK.bin", data.data(), STB_THREE_SIZE, 4096), 1);
    struct stat st;
    ASSERT_EQ(stat("stb/KKK.bin", &st), 0);
    EXPECT_EQ(st.st_size, STB_THREE_SIZE);
    EXPECT_NE(stat("stb/KKK.bin.tmp", &st), 0);
    // A directory that does not exist: nothing is written.
    EXPECT_EQ(stb_write_table("none/KKK.bin", data.data(), STB_THREE_SIZE, 4096), -1);
    EXPECT_NE(stat("none", &st), 0);
#ifdef __linux__
    // A link planted at the temporary name is replaced, not written through.
    if (stat("/dev/full", &st) == 0) {
        ASSERT_EQ(symlink("/dev/full", "stb/QQQ.bin.tmp"), 0);
        EXPECT_EQ(stb_write_table("stb/QQQ.bin", data.data(), STB_THREE_SIZE, 4096), 1);
        ASSERT_EQ(lstat("stb/QQQ.bin", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, STB_THREE_SIZE);
        EXPECT_NE(lstat("stb/QQQ.bin.tmp", &st), 0);
    }
#endif
    ASSERT_EQ(symlink("KKK.bin", "stb/RRR.bin.tmp"), 0);
    const std::vector<signed char> other(STB_THREE_SIZE, 7);
    EXPECT_EQ(stb_write_table("stb/RRR.bin", other.data(), STB_THREE_SIZE, 4096), 1);
    EXPECT_EQ(read_bytes("stb/KKK.bin"), data);
    // A full disk (here a file size limit) fails the write: no table file
    // appears, and no temporary one is left.
    struct rlimit old_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {STB_THREE_SIZE / 2, old_limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    errno = 0;
    const int written = stb_write_table("stb/QQN.bin", data.data(), STB_THREE_SIZE, 4096);
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(error, EFBIG);
    EXPECT_NE(stat("stb/QQN.bin", &st), 0);
    EXPECT_NE(stat("stb/QQN.bin.tmp", &st), 0);
}

// Positions in which a side has no move: white pawn e4 blocked by the black
// pawn e5, which is blocked by it, and the black pawn e6 behind it.
TEST_F(Stb, ThreePieceStalematesAndInvalidEntries) {
    std::vector<signed char> t(STB_THREE_SIZE);
    testing::internal::CaptureStdout();
    build_three_piece(WPAWN, BPAWN, BPAWN, t.data());
    testing::internal::GetCapturedStdout();
    const int e4 = index_of("e4"), e5 = index_of("e5"), e6 = index_of("e6");
    // The table holds the pawn on d4 (mirrored).
    const int d4 = stb_mirror[e4], d5 = stb_mirror[e5], d6 = stb_mirror[e6];
    EXPECT_EQ(t[three_index(1, d4, d5, d6)], 126);
    EXPECT_EQ(t[three_index(0, d4, d5, d6)], -127);
    EXPECT_EQ(t[three_index(0, d4, d6, d5)], -127);
    // Invalid: pawns on the first or last rank, two pieces on one square.
    EXPECT_EQ(t[three_index(1, index_of("a1"), d5, d6)], 0);
    EXPECT_EQ(t[three_index(1, d4, index_of("h8"), d6)], 0);
    EXPECT_EQ(t[three_index(0, d4, d5, d5)], 0);
    EXPECT_EQ(t[three_index(0, d4, d4, d5)], 0);
    // The probe reads the table under construction by its key.
    stb_build_key = 0;
    stb_build_table = t.data();
    EXPECT_EQ(probe("8/8/4p3/4p3/4P3/8/8/8 w - - 0 1"), 126);
    EXPECT_EQ(probe("8/8/4p3/4p3/4P3/8/8/8 b - - 0 1"), -127);
}

// The memo of child positions gives the bytes of the plain scheme, which
// recomputes every position in every pass; both in the same number of passes.
TEST_F(Stb, FastBuildEqualsThePlainScheme) {
    struct Case {
        int x, y, z;
        unsigned crc;
    } cases[] = {{WKING, BKNIGHT, BKNIGHT, 0x10395e7fu}, {WROOK, BBISHOP, BQUEEN, 0xce96d3dau}};
    for (const Case& c : cases) {
        std::vector<signed char> fast(STB_THREE_SIZE), plain(STB_THREE_SIZE);
        testing::internal::CaptureStdout();
        build_three_piece(c.x, c.y, c.z, fast.data());
        const int fast_passes = stb_build_passes;
        build_three_piece_plain(c.x, c.y, c.z, plain.data());
        const std::string dots = testing::internal::GetCapturedStdout();
        EXPECT_EQ(stb_build_passes, fast_passes);
        EXPECT_EQ(dots, std::string(fast_passes, '.') + "\n" + std::string(fast_passes, '.') + "\n");
        EXPECT_TRUE(fast == plain) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(stb_crc32(fast.data(), STB_THREE_SIZE), c.crc);
        EXPECT_EQ(stb_build_key, -1);
    }
}

}  // namespace

namespace {

// Under "giveaway" a black king on e8 with a rook on h8 or a8 may castle in
// the generated positions. Castling is never better than another move there,
// so the knight's table against rook and king is the same under both names.
TEST_F(Stb, GiveawayCastlingIsPartOfTheGeneratedMoves) {
    std::vector<signed char> suicide(STB_THREE_SIZE), give(STB_THREE_SIZE);
    testing::internal::CaptureStdout();
    build_three_piece(WKNIGHT, BROOK, BKING, suicide.data());
    giveaway = 1;
    build_three_piece(WKNIGHT, BROOK, BKING, give.data());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(suicide == give);

    // The positions of the build as "giveaway" sees them: castling counted.
    int castlings = 0;
    for (int giveaway_rules = 0; giveaway_rules < 2; giveaway_rules++) {
        giveaway = giveaway_rules;
        for (const char* fen : {"r3k3/8/8/8/8/8/8/1N6 b - - 0 1", "4k2r/8/8/8/8/8/8/1N6 b - - 0 1"}) {
            setup(SUICIDE, fen, nullptr, giveaway_rules);
            for (int i = 0; i < 64; i++) moved[sq_from64[i]] = 0;  // as the build places them
            Move m[MAX_MOVES];
            gen_moves(m);
            for (int i = 0; i < num_moves; i++) castlings += m[i].castled ? 10 * giveaway_rules + 1 : 0;
        }
    }
    EXPECT_EQ(castlings, 22);
}

}  // namespace

namespace {

// The search answers suicide positions of at most three pieces from the
// tables when they were loaded at start-up, faster wins scoring higher.
TEST_F(Stb, SearchScoresTablePositions) {
    fresh_tables();
    clear_search_state();
    quiet_search_settings();
    struct Case {
        const char* fen;
        int loaded;
    } cases[] = {{"8/8/8/3k4/8/8/8/2N5 b - - 0 1", 1}, {"8/8/8/3k4/8/8/8/2N5 w - - 0 1", 1},
                 {"8/8/8/3k4/8/8/8/2N5 w - - 0 1", 0}};
    for (const Case& c : cases) {
        const int v = probe(c.fen);
        ASSERT_NE(v, STB_UNKNOWN);
        stb_loaded = c.loaded;
        as_child_of_root();
        egtb_probes = egtb_hits = 0;
        const int score = search(-MATE, MATE, 2, 0);
        if (c.loaded) {
            EXPECT_EQ(score, v == 0 ? 0 : v > 0 ? v + 999871 : v - 999871) << c.fen;
            EXPECT_EQ(egtb_hits, 1);
        } else {
            EXPECT_EQ(egtb_probes, 0);
        }
        ply = 0;
    }
}

// The tables hold suicide's outcome for a side without a move (fewer
// pieces win, equal counts draw). Giveaway's side without a move wins, so
// there the search leaves them alone: black's blocked pawn is a draw in the
// tables and in suicide, a win for black in giveaway.
TEST_F(Stb, GiveawayIsNotScoredBySuicideTables) {
    const char* fen = "8/8/8/p7/P7/8/8/8 b - - 0 1";
    fresh_tables();
    clear_search_state();
    quiet_search_settings();
    struct Case {
        int as_giveaway;
        int score;
        long hits;
    } cases[] = {{0, 0, 1}, {1, mate_at(2), 0}};
    for (const Case& c : cases) {
        setup(SUICIDE, fen, nullptr, c.as_giveaway);
        ASSERT_EQ(stb_probe(white_to_move), 0);
        as_child_of_root();
        egtb_probes = egtb_hits = 0;
        EXPECT_EQ(search(-MATE, MATE, 2, 0), c.score) << "giveaway " << c.as_giveaway;
        EXPECT_EQ(egtb_hits, c.hits);
        ply = 0;
    }
}

}  // namespace

namespace {

// "prove" on a root that the tables decide: the verdict, the tables' move as
// the line and the distance, and no result claimed, as the game goes on.
// Only a side that has won on the board (here: no pieces left) is claimed.
// Verdicts, distances and winning moves from fairy-stockfish ("score mate N",
// every move of that score listed).
TEST_F(Stb, ProveOnATableRootClaimsNothing) {
    std::vector<signed char> t(STB_THREE_SIZE);
    testing::internal::CaptureStdout();
    build_three_piece(WKING, BKNIGHT, BROOK, t.data());
    testing::internal::GetCapturedStdout();
    char name[32];
    stb_three_piece_name(WKING, BKNIGHT, BROOK, name, sizeof name);
    ASSERT_EQ(stb_write_table(name, t.data(), STB_THREE_SIZE, 4096), 1);
    fresh_tables();
    clear_search_state();
    quiet_search_settings();
    win_announced = 0;
    struct Case {
        const char* fen;
        const char* expected;  // the output from the verdict on, with "%s" for the move
        const char* moves;     // the moves the line may start with
        int result;
    } cases[] = {
        {"8/8/8/8/2p5/8/8/7K w - - 0 1", "This position is WON.\nPV: %s \nEndgame tables: won in 4 moves.\n",
         "h1g1 h1g2", RESULT_NONE},
        {"8/8/8/8/2p5/8/8/6K1 b - - 0 1", "This position is LOST.\nPV: %s \nEndgame tables: lost in 4 moves.\n",
         "c4c3", RESULT_NONE},
        {"8/8/8/8/8/3k4/2R5/8 w - - 0 1", "This position is WON.\nPV: %s \nEndgame tables: won in 1 move.\n",
         "c2c3 c2c4 c2d2 c2e2", RESULT_NONE},
        {"8/8/8/8/8/3k4/2R5/8 b - - 0 1", "This position is LOST.\nPV: %s \nEndgame tables: lost in 1 move.\n",
         "d3c2", RESULT_NONE},
        {"8/8/8/8/8/3k2N1/2R5/8 w - - 0 1", "This position is WON.\nPV: %s \nEndgame tables: won in 2 moves.\n",
         "c2d2 g3f1", RESULT_NONE},
        {"8/8/8/8/8/8/8/r7 w - - 0 1", "This position is WON.\nPV: %s\n1-0 {White mates}\n\n", "", RESULT_WHITE_MATES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setup(SUICIDE, c.fen);
        game_result = RESULT_NONE;
        pn_move = dummy_move;
        pn_time_budget = 6000;
        const PositionSnapshot before = PositionSnapshot::take();
        testing::internal::CaptureStdout();
        prove_position();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(PositionSnapshot::take().diff(before), "");
        EXPECT_EQ(game_result, c.result);
        char move[MOVE_TEXT_SIZE] = "";
        if (pn_move.from || pn_move.target) move_to_coord(move, pn_move);
        const std::string allowed = std::string(" ") + c.moves + " ";
        EXPECT_NE(allowed.find(std::string(" ") + move + " "), std::string::npos) << move;
        char expected[256];
        std::snprintf(expected, sizeof expected, c.expected, c.moves[0] ? move : "");
        const size_t at = out.find("This position is ");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at), expected);
    }

    // Under an interface a table win is announced once, as a proved one is;
    // the game goes on: the engine then plays a winning move.
    setup(SUICIDE, "8/8/8/8/8/3k2N1/2R5/8 w - - 0 1");
    game_result = RESULT_NONE;
    use_xboard_mode(2);
    post_thinking = 1;
    testing::internal::CaptureStdout();
    prove_position();
    prove_position();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string told = "tellics kibitz Forced win in 2 moves.\n";
    ASSERT_NE(out.find(told), std::string::npos) << out;
    EXPECT_EQ(out.find(told, out.find(told) + 1), std::string::npos) << out;
    testing::internal::CaptureStdout();
    const Move m = think();
    testing::internal::GetCapturedStdout();
    use_xboard_mode(0);
    post_thinking = 0;
    ply = 0;
    EXPECT_EQ(game_result, RESULT_NONE);
    char text[MOVE_TEXT_SIZE] = "";
    if (m.from || m.target) move_to_coord(text, m);
    EXPECT_TRUE(std::string(text) == "c2d2" || std::string(text) == "g3f1") << text;
}

bool exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0;
}

long size_of(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// A build that cannot write a table stops there and says which file failed
// and why: a later table may need the missing one for its promotions.
TEST_F(Stb, BuildReportsEveryFailedWrite) {
    struct Case {
        const char* what;
        const char* blocker;  // made a directory ("stb" itself: a file)
        std::vector<const char*> said;
        long two_piece_size;  // of stb/2pieces.bin afterwards, -1 absent
    };
    const Case cases[] = {
        {"stb is a file", "stb", {"Cannot write the suicide endgame tables in stb: Not a directory.\n"}, -1},
        {"2pieces.bin is a directory",
         "stb/2pieces.bin",
         {"Error writing stb/2pieces.bin: Is a directory\n",
          "Table generation stopped: 0 of 127 table files written.\n"},
         -2},
        {"a temporary file is a directory",
         "stb/NNN.bin.tmp",
         {"Saved two-piece tables in stb/2pieces.bin\nGenerating N vs N+N ",
          "\nError writing stb/NNN.bin: Is a directory\n",
          "Table generation stopped: 1 of 127 table files written.\n"},
         STB_TWO_BYTES},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -rf stb && mkdir stb"), 0);
        if (std::strcmp(c.blocker, "stb") == 0) {
            ASSERT_EQ(rmdir("stb"), 0);
            FILE* f = std::fopen("stb", "w");
            ASSERT_NE(f, nullptr);
            std::fclose(f);
        } else {
            ASSERT_EQ(mkdir(c.blocker, 0777), 0);
        }
        const std::string out = run_quiet(build_egtb);
        size_t at = 0;
        for (const char* line : c.said) {
            at = out.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "\n" << out;
        }
        EXPECT_EQ(out.find("All done"), std::string::npos) << c.what;
        if (c.two_piece_size != -2) {
            EXPECT_EQ(size_of("stb/2pieces.bin"), c.two_piece_size) << c.what;
        }
        EXPECT_FALSE(exists("stb/NNN.bin")) << c.what;
        EXPECT_FALSE(exists("stb/2pieces.bin.tmp")) << c.what;
        EXPECT_EQ(stb_build_key, -1);
    }
}

// Out of memory for the working tables of the three-piece build: the build
// says so and stops, the tables written stay, and the engine plays on.
TEST_F(Stb, BuildStopsWhenItsMemoryRunsOut) {
    refuse_from = std::size_t{1} << 20;
    const std::string out = run_quiet(build_egtb);
    refuse_from = 0;
    EXPECT_NE(out.find("Saved two-piece tables in stb/2pieces.bin\nGenerating N vs N+N \n"
                       "Cannot generate the suicide endgame tables: their memory could not be allocated.\n"
                       "Table generation stopped: 1 of 127 table files written.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(size_of("stb/2pieces.bin"), STB_TWO_BYTES);
    EXPECT_FALSE(exists("stb/NNN.bin"));
    EXPECT_EQ(stb_build_key, -1);
    EXPECT_EQ(stb_build_table, nullptr);
    EXPECT_EQ(num_pieces, 0);
    setup(SUICIDE, "8/8/8/3k4/4K3/8/8/8 w - - 0 1");
    EXPECT_EQ(run_quiet(stb_lookup), "Value : -127\n");
    std::vector<signed char> t(STB_THREE_SIZE);
    testing::internal::CaptureStdout();
    build_three_piece(WKNIGHT, BKNIGHT, BKNIGHT, t.data());  // with memory again, it builds
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stb_crc32(t.data(), STB_THREE_SIZE), NNN_CRC);
}

}  // namespace

namespace {

void write_bytes(const char* name, const std::vector<signed char>& bytes) {
    FILE* f = std::fopen(name, "w");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

// Bytes of a file filled at random: most are no value a table holds.
std::vector<signed char> noise(size_t size) {
    std::vector<signed char> b(size);
    unsigned x = 12345;
    for (signed char& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<signed char>(x >> 16);
    }
    return b;
}

// A table file that cannot be used is refused with one line that says why.
TEST_F(Stb, DamagedTwoPieceFileIsRefusedWithOneLine) {
    struct Case {
        const char* what;
        int make;  // 0 none, 1 a directory, 2 short, 3 random bytes, 4 one byte -128, 5 stb a file
        const char* said;
    };
    const Case cases[] = {
        {"missing", 0, "No suicide endgame tables in stb/2pieces.bin: 'buildegtb' generates them.\n"},
        {"a directory", 1, "stb/2pieces.bin is a directory: suicide endgame tables not loaded.\n"},
        {"short", 2, "stb/2pieces.bin is shorter than 86016 bytes: suicide endgame tables not loaded.\n"},
        {"random bytes", 3,
         "stb/2pieces.bin holds values no table can hold: suicide endgame tables not loaded.\n"},
        {"an unknown value", 4,
         "stb/2pieces.bin holds values no table can hold: suicide endgame tables not loaded.\n"},
        {"stb a file", 5, "stb/2pieces.bin cannot be read (Not a directory): suicide endgame tables not loaded.\n"},
        // Nothing that could block or never end is read.
        {"a FIFO", 6, "stb/2pieces.bin is a FIFO: suicide endgame tables not loaded.\n"},
        {"a link to a device", 7, "stb/2pieces.bin is a character device: suicide endgame tables not loaded.\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -rf stb && mkdir stb"), 0);
        std::vector<signed char> table(two_piece_copy);
        if (c.make == 5) {
            ASSERT_EQ(std::system("rmdir stb && touch stb"), 0);
        }
        if (c.make == 1) {
            ASSERT_EQ(mkdir("stb/2pieces.bin", 0777), 0);
        }
        if (c.make == 6) {
            ASSERT_EQ(mkfifo("stb/2pieces.bin", 0666), 0);
        }
        if (c.make == 7) {
            ASSERT_EQ(symlink("/dev/zero", "stb/2pieces.bin"), 0);
        }
        if (c.make == 2) write_bytes("stb/2pieces.bin", std::vector<signed char>(1000, 0));
        if (c.make == 3) write_bytes("stb/2pieces.bin", noise(STB_TWO_BYTES));
        if (c.make == 4) {
            table[5000] = STB_UNKNOWN;
            write_bytes("stb/2pieces.bin", table);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(stb_preload(), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said) << c.what;
        EXPECT_EQ(stb_two_valid, 0) << c.what;
    }
    // The tables a build writes are taken.
    ASSERT_EQ(std::system("rm -rf stb && mkdir stb"), 0);
    write_bytes("stb/2pieces.bin", two_piece_copy);
    testing::internal::CaptureStdout();
    EXPECT_EQ(stb_preload(), 1);
    testing::internal::GetCapturedStdout();
}

TEST_F(Stb, DamagedThreePieceFileIsReportedOnce) {
    struct Case {
        const char* what;
        int make;  // 1 a directory, 2 short, 3 long, 4 random bytes, 5 stb a file
        const char* said;
    };
    const Case cases[] = {
        {"a directory", 1, "stb/NNN.bin is a directory: table not used.\n"},
        {"short", 2, "stb/NNN.bin is shorter than 262144 bytes: table not used.\n"},
        {"long", 3, "stb/NNN.bin is longer than 262144 bytes: table not used.\n"},
        {"random bytes", 4, "stb/NNN.bin holds values no table can hold: table not used.\n"},
        {"stb a file", 5, "stb/NNN.bin cannot be read (Not a directory): table not used.\n"},
    };
    const char* fen = "8/8/8/8/8/8/8/N1n1n3 w - - 0 1";
    const int key = 1 * 64 + 1 * 8 + 1;
    for (const Case& c : cases) {
        ASSERT_EQ(std::system("rm -rf stb && mkdir stb"), 0);
        if (c.make == 5) {
            ASSERT_EQ(std::system("rmdir stb && touch stb"), 0);
        }
        if (c.make == 1) {
            ASSERT_EQ(mkdir("stb/NNN.bin", 0777), 0);
        }
        if (c.make == 2) write_bytes("stb/NNN.bin", std::vector<signed char>(STB_THREE_SIZE - 1, 0));
        if (c.make == 3) write_bytes("stb/NNN.bin", std::vector<signed char>(STB_THREE_SIZE + 1, 0));
        if (c.make == 4) write_bytes("stb/NNN.bin", noise(STB_THREE_SIZE));
        stb_forget_table(key);  // a table written anew is judged anew
        testing::internal::CaptureStdout();
        for (int i = 0; i < 3; i++) EXPECT_EQ(probe(fen), STB_UNKNOWN) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said) << c.what;
        for (const StbCacheSlot& s : stb_slots) EXPECT_NE(s.key, key) << c.what;
    }
}

}  // namespace
