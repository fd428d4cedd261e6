// Learning: the learning files (layout, ring, damaged files, two writers),
// loading into the table and its use by the search across a restart, and
// book learning in a small BinBook.
#include <gtest/gtest.h>

#include <gdbm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "book/learn.h"
#include "platform/datadir.h"
#include "interface/config.h"
#include "interface/game.h"
#include "loop_fixture.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "search_setup.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The layout decoded here on its own, as another program would.
uint32_t le32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

Bytes read_file(const char* name) {
    Bytes b;
    FILE* f = std::fopen(name, "rb");
    if (!f) return b;
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return b;
}

void write_file(const char* name, const Bytes& b) {
    FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// A learning file of `records` slots after a header (stored, last); slot k
// holds a record of key 1000 + stride * k, score k.
Bytes learn_image(int stored, int last, int records, int tail = 0, uint32_t stride = 1) {
    Bytes b(8 + 20 * records + tail, 0);
    put32(b, 0, static_cast<uint32_t>(stored));
    put32(b, 4, static_cast<uint32_t>(last));
    for (int k = 1; k <= records; k++) {
        size_t at = 8 + 20 * (k - 1);
        b[at] = 3;
        put32(b, at + 8, 1000u + stride * k);
        put32(b, at + 16, static_cast<uint32_t>(k));
    }
    return b;
}

const TTEntry& always_slot(uint32_t key) { return tt_always[tt_slot_of(key)]; }

// Two child processes running work(0) and work(1) at once, output discarded.
class Writers {
public:
    explicit Writers(void (*work)(int)) {
        for (int w = 0; w < 2; w++) {
            pids[w] = fork();
            if (pids[w] == 0) {
                if (!std::freopen("/dev/null", "w", stdout)) _exit(2);
                work(w);
                _exit(0);
            }
        }
    }
    // Both must have ended normally.
    void wait() {
        for (pid_t p : pids) {
            int status = 0;
            ASSERT_GT(p, 0);
            ASSERT_EQ(waitpid(p, &status, 0), p);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

private:
    pid_t pids[2];
};
bool in_table(uint32_t key) { return always_slot(key).key == key; }

// Each test in a fresh directory, normal chess from the initial position,
// the standard learning file open.
class Learning : public ::testing::Test {
protected:
    char old_dir[4096];
    char dir[64];

    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/kolvo_learn_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        reset_loop_state();
        display_on = 0;
        force_mode = 1;
        fresh_tables();
        book_learn_count = 0;
        learning_enabled = 0;
        for (FILE*& f : learn_files) f = nullptr;
    }
    void TearDown() override {
        close_learn();
        learning_enabled = 0;
        book_learn_count = 0;
        free_tt();
        EXPECT_EQ(chdir(old_dir), 0);
        std::filesystem::remove_all(dir);
    }
    static void open_learn(const char* name = "standard.lrn", int index = 0) {
        FILE* f = std::fopen(name, "ab+");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        learn_files[index] = std::fopen(name, "rb+");
        ASSERT_NE(learn_files[index], nullptr);
    }
    static void close_learn() {
        for (FILE*& f : learn_files) {
            if (f) std::fclose(f);
            f = nullptr;
        }
    }
    static std::string learn(int score, int best, int depth) {
        testing::internal::CaptureStdout();
        learn_position(score, best, depth);
        return testing::internal::GetCapturedStdout();
    }
    static LearnHeader header() { return read_learn_header(learn_files[learn_file_index()]); }
};

TEST_F(Learning, RecordLayoutIsLittleEndianAfterTheHeader) {
    open_learn();
    run_line("e2e4");  // black to move
    std::string out = learn(-123, 7, 5);
    char expect[96];
    std::snprintf(expect, sizeof expect, "Learning score: -123  best: 7  depth:5  hash: %X\n", hash);
    EXPECT_EQ(out, expect);
    learn(400, 255, 63);
    Bytes b = read_file("standard.lrn");
    ASSERT_EQ(b.size(), 8u + 2 * 20);
    EXPECT_EQ(le32(b, 0), 2u);  // stored
    EXPECT_EQ(le32(b, 4), 2u);  // last
    const Bytes first(b.begin() + 8, b.begin() + 28);
    EXPECT_EQ(first[0], 0x80 | 5);
    EXPECT_EQ(first[4], 7);
    for (int i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(le32(first, 8), hash);
    EXPECT_EQ(le32(first, 12), hold_hash);
    EXPECT_EQ(static_cast<int32_t>(le32(first, 16)), -123);
    EXPECT_EQ(b[28], 0x80 | 63);
    EXPECT_EQ(b[32], 255);
    // Without a file for the rule set only the line is printed.
    variant = SUICIDE;
    EXPECT_NE(learn(1, 1, 3).find("Learning score: 1  best: 1  depth:3"), std::string::npos);
    EXPECT_EQ(read_file("standard.lrn").size(), 48u);
}

TEST_F(Learning, DepthKeepsSevenBitsAndTheSideBit) {
    open_learn();
    struct Case {
        int depth, byte, loaded;
    } cases[] = {{200, 72, -56}, {63, 63, 63}, {64, 64, -64}, {-5, 0x7b, -5}, {3, 3, 3}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        open_learn();
        learn(10, 4, c.depth);
        Bytes b = read_file("standard.lrn");
        ASSERT_EQ(b.size(), 28u);
        EXPECT_EQ(b[8], c.byte) << c.depth;  // white to move: bit 7 clear
        load_learned_positions();
        const TTEntry& e = always_slot(hash);
        EXPECT_EQ(e.key, hash);
        EXPECT_EQ(e.depth, c.loaded) << c.depth;
        EXPECT_EQ(e.move, 4);
        EXPECT_EQ(e.score, 10);
        EXPECT_EQ(e.flags, static_cast<uint32_t>(EXACT) << 2);
    }
}

TEST_F(Learning, RingWrapsAfterTheLastSlotAndStoredStaysAtFiftyThousand) {
    // The filler records all share one table slot, away from the real ones.
    const uint32_t stride = TEST_TT_SIZE;
    write_file("standard.lrn", learn_image(49998, 49998, 49998, 0, stride));
    open_learn();
    const uint32_t start = hash;
    learn(1, 1, 4);  // slot 49999
    EXPECT_EQ(header().stored, 49999);
    EXPECT_EQ(header().last, 49999);
    run_line("e2e4");
    const uint32_t after_e4 = hash;
    learn(2, 2, 4);  // slot 1 again
    run_line("e7e5");
    learn(3, 3, 4);  // slot 2
    Bytes b = read_file("standard.lrn");
    EXPECT_EQ(b.size(), 8u + 20 * 49999);
    EXPECT_EQ(le32(b, 0), 50000u);
    EXPECT_EQ(le32(b, 4), 2u);
    EXPECT_EQ(le32(b, 8 + 16), 2u);
    EXPECT_EQ(le32(b, 28 + 16), 3u);
    EXPECT_EQ(le32(b, 8 + 20 * 49998 + 16), 1u);
    EXPECT_EQ(le32(b, 48 + 8), 1000u + 3 * stride);  // slot 3 untouched
    EXPECT_EQ(header().usable, 49999);
    load_learned_positions();
    EXPECT_TRUE(in_table(start));
    EXPECT_TRUE(in_table(after_e4));
    EXPECT_TRUE(in_table(hash));
    EXPECT_TRUE(in_table(1000u + 49998 * stride));  // the last filler slot read

}

TEST_F(Learning, LaterSlotsOverwriteEarlierOnesAndLoadingStopsAtStored) {
    open_learn();
    learn(11, 1, 4);
    learn(22, 2, 4);  // same position, later slot
    load_learned_positions();
    EXPECT_EQ(always_slot(hash).score, 22);
    // Records past `stored` are not read.
    write_file("standard.lrn", learn_image(3, 3, 6));
    clear_tt();
    load_learned_positions();
    EXPECT_TRUE(in_table(1003u));
    EXPECT_FALSE(in_table(1004u));
    // In suicide and losers a learned score is an upper bound.
    variant = SUICIDE;
    open_learn("suicide.lrn", 2);
    write_file("suicide.lrn", learn_image(1, 1, 1));
    load_learned_positions();
    EXPECT_EQ(always_slot(1001u).flags, static_cast<uint32_t>(UPPER) << 2);
}

// Damaged files: what is read, and where the next record goes.
TEST_F(Learning, DamagedFilesAreReadUpToWhatIsValid) {
    struct Case {
        const char* what;
        Bytes image;
        int usable, next_stored, next_last;
    } cases[] = {
        {"empty", {}, 0, 1, 1},
        {"shorter than a header", Bytes{7, 0, 0, 0, 7}, 0, 1, 1},
        {"sound", learn_image(4, 4, 4), 4, 5, 5},
        {"negative stored", learn_image(-3, 2, 4), 4, 5, 5},
        {"stored above 50000", learn_image(60000, 2, 4), 4, 5, 5},
        {"last above the ring", learn_image(4, 50000, 4), 4, 5, 5},
        {"negative last", learn_image(4, -1, 4), 4, 5, 5},
        {"last above stored", learn_image(2, 3, 4), 4, 5, 5},
        {"shorter than the header says", learn_image(10, 10, 6, 7), 6, 7, 7},
        {"longer than the header says", learn_image(3, 3, 8, 5), 3, 4, 4},
        {"wrapped ring cut short", learn_image(50000, 10, 20), 20, 50000, 11},
        {"header only", learn_image(0, 0, 0), 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        close_learn();
        clear_tt();
        write_file("standard.lrn", c.image);
        open_learn();
        EXPECT_EQ(header().usable, c.usable);
        EXPECT_EQ(header().readable, 1);
        load_learned_positions();
        for (int k = 1; k <= 8; k++) EXPECT_EQ(in_table(1000u + k), k <= c.usable) << k;
        learn(-7, 9, 5);
        Bytes b = read_file("standard.lrn");
        EXPECT_EQ(le32(b, 0), static_cast<uint32_t>(c.next_stored));
        EXPECT_EQ(le32(b, 4), static_cast<uint32_t>(c.next_last));
        const size_t at = 8 + 20 * (c.next_last - 1);
        ASSERT_GE(b.size(), at + 20);
        EXPECT_EQ(le32(b, at + 8), hash);
        // Read back, the new record is there and the header is sound.
        const LearnHeader h = header();
        EXPECT_EQ(h.stored, c.next_stored);
        EXPECT_EQ(h.last, c.next_last);
    }
}

TEST_F(Learning, GarbageRecordsAreSkipped) {
    Bytes b = learn_image(5, 5, 5);
    b[8 + 20 * 1 + 2] = 0x55;                          // slot 2: padding
    put32(b, 8 + 20 * 2 + 16, 0x80000000u);            // slot 3: score INT_MIN
    put32(b, 8 + 20 * 3 + 16, 1000001u);               // slot 4: beyond mate
    put32(b, 8 + 20 * 4 + 16, static_cast<uint32_t>(-1000000));  // slot 5: a mate, kept
    write_file("standard.lrn", b);
    open_learn();
    load_learned_positions();
    EXPECT_TRUE(in_table(1001u));
    EXPECT_FALSE(in_table(1002u));
    EXPECT_FALSE(in_table(1003u));
    EXPECT_FALSE(in_table(1004u));
    EXPECT_TRUE(in_table(1005u));
}

// A file that cannot be read back (here: open for writing only) is not
// written to either: its header could not be kept right.
TEST_F(Learning, UnreadableFileIsLeftAlone) {
    const Bytes image = learn_image(2, 2, 2);
    write_file("standard.lrn", image);
    learn_files[0] = std::fopen("standard.lrn", "ab");
    ASSERT_NE(learn_files[0], nullptr);
    EXPECT_EQ(header().readable, 0);
    learn(5, 5, 5);
    load_learned_positions();
    EXPECT_FALSE(in_table(1001u));
    close_learn();
    EXPECT_EQ(read_file("standard.lrn"), image);
}

// Two engines appending to one file at once: every record lands in a slot
// of its own and the header counts them all.
TEST_F(Learning, TwoProcessesAppendingAtOnceLoseNothing) {
    open_learn();
    close_learn();
    constexpr int PER_WRITER = 1500;
    Writers writers([](int w) {
        learn_files[0] = std::fopen("standard.lrn", "rb+");
        if (!learn_files[0]) _exit(3);
        for (int j = 0; j < PER_WRITER; j++) learn_position(w * 100000 + j, 1, 4);
    });
    writers.wait();
    Bytes b = read_file("standard.lrn");
    ASSERT_EQ(b.size(), 8u + 20 * 2 * PER_WRITER);
    EXPECT_EQ(le32(b, 0), 2u * PER_WRITER);
    EXPECT_EQ(le32(b, 4), 2u * PER_WRITER);
    std::set<uint32_t> scores;
    for (int k = 0; k < 2 * PER_WRITER; k++) scores.insert(le32(b, 8 + 20 * k + 16));
    EXPECT_EQ(scores.size(), 2u * PER_WRITER);
}

// A record of the position after 1. a3 that says black is lost makes the
// search play 1. a3.
TEST_F(Learning, LearnedScoreSteersTheSearch) {
    open_learn();
    Move list[MAX_MOVES];
    gen_moves(list);
    int a3 = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].from == 38 && list[i].target == 50) a3 = i;
    ASSERT_GE(a3, 0);
    quiet_search_settings(3);
    fixed_move_time = 1000;
    clear_search_state();
    testing::internal::CaptureStdout();
    Move plain = think();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(plain.from == 38 && plain.target == 50);

    run_line("a2a3");
    learn(-3000, 0, 40);
    run_line("undo");
    close_learn();
    clear_tt();
    open_learn();  // as in a later run
    quiet_search_settings(3);
    fixed_move_time = 1000;
    clear_search_state();
    testing::internal::CaptureStdout();
    Move steered = think();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(steered.from, 38);
    EXPECT_EQ(steered.target, 50);
    EXPECT_EQ(root_best_score, 3000);
}

// Runs the engine's start-up and command loop in a child process in the
// current directory, with input from `lines`; returns its exit status.
int run_engine(const char* lines) {
    std::FILE* in = std::fopen("input.txt", "w");
    if (!in) return -1;
    std::fputs(lines, in);
    std::fclose(in);
    pid_t p = fork();
    if (p == 0) {
        if (!std::freopen("input.txt", "r", stdin) || !std::freopen("output.txt", "w", stdout)) _exit(2);
        startup();
        command_loop();
    }
    int status = 0;
    if (waitpid(p, &status, 0) != p || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A game in one run records the position the engine searched; the next run
// in the same directory has the record in its table before the first search
// and the search takes the score from it without searching the position.
TEST_F(Learning, LearnedPositionCarriesOverToTheNextRun) {
    ASSERT_EQ(run_engine("new\nsd 3\na2a3\nquit\n"), 0);
    Bytes b = read_file("standard.lrn");
    ASSERT_GE(b.size(), 28u);
    EXPECT_EQ(le32(b, 0), 1u);
    const uint32_t key = le32(b, 8 + 8);
    const int score = static_cast<int32_t>(le32(b, 8 + 16));
    EXPECT_EQ(b[8], 0x80 | 3);  // black to move, depth 3

    pid_t p = fork();
    ASSERT_GE(p, 0);
    if (p == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(2);
        startup();
        process_line(const_cast<char*>(std::string("force").c_str()));
        char mv[] = "a2a3";
        process_line(mv);
        if (hash != key) _exit(10);
        load_learned_positions();
        const TTEntry& e = tt_always[tt_slot_of(key)];
        if (e.key != key || e.depth != 3 || e.score != score || (e.flags & 1) != 1) _exit(11);
        char undo[] = "undo";
        process_line(undo);
        Move list[MAX_MOVES];
        gen_moves(list);
        int a3 = -1;
        for (int i = 0; i < num_moves; i++)
            if (list[i].from == 38 && list[i].target == 50) a3 = i;
        if (a3 < 0) _exit(12);
        max_depth = 3;
        // Without the file the position after 1. a3 is searched ...
        FILE* file = learn_files[0];
        learn_files[0] = nullptr;
        clear_tt();
        think();
        if (root_move_nodes[a3] <= 1) _exit(13);
        // ... with it, the table answers it: one node for the move itself.
        learn_files[0] = file;
        clear_tt();
        think();
        if (root_move_nodes[a3] != 1) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(p, &status, 0), p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --- Book learning -------------------------------------------------------

struct BookRecord {
    uint32_t key;
    uint32_t played;
    int32_t learned;
};

void make_book(const char* name, const std::vector<BookRecord>& records) {
    GDBM_FILE db = gdbm_open(name, 16384, GDBM_NEWDB, 0664, nullptr);
    ASSERT_NE(db, nullptr);
    for (const BookRecord& r : records) {
        Bytes k(4), v(8);
        put32(k, 0, r.key);
        put32(v, 0, r.played);
        put32(v, 4, static_cast<uint32_t>(r.learned));
        datum kd = {reinterpret_cast<char*>(k.data()), 4};
        datum vd = {reinterpret_cast<char*>(v.data()), 8};
        ASSERT_EQ(gdbm_store(db, kd, vd, GDBM_REPLACE), 0);
    }
    gdbm_close(db);
}

// The learned weight of key; INT32_MIN when the book does not open, one
// above when the key is missing.
int32_t book_learned(const char* name, uint32_t key) {
    GDBM_FILE db = gdbm_open(name, 16384, GDBM_READER, 0, nullptr);
    if (!db) return INT32_MIN;
    Bytes k(4);
    put32(k, 0, key);
    datum kd = {reinterpret_cast<char*>(k.data()), 4};
    datum v = gdbm_fetch(db, kd);
    gdbm_close(db);
    if (!v.dptr) return INT32_MIN + 1;
    Bytes b(v.dptr, v.dptr + v.dsize);
    std::free(v.dptr);
    return static_cast<int32_t>(le32(b, 4));
}

void remember(std::initializer_list<std::pair<uint32_t, int>> positions) {
    book_learn_count = 0;
    for (auto [hash_value, black] : positions) {
        book_learn_keys[book_learn_count] = hash_value;
        book_learn_sides[book_learn_count] = black;
        book_learn_count++;
    }
}

std::string learn_result(int outcome) {
    testing::internal::CaptureStdout();
    learn_book(outcome);
    return testing::internal::GetCapturedStdout();
}

TEST_F(Learning, WonGameWeighsTheLastBookMovesMostWithEqualRatings) {
    // Three book positions, the middle one reached with black to move.
    make_book("nbook.bin", {{100, 10, 0}, {201, 10, 0}, {300, 10, 0}});
    remember({{100, 0}, {200, 1}, {300, 0}});
    EXPECT_EQ(learn_result(1),
              "Learning opening 300, played 10, old score 0, new score 5\n"
              "Learning opening 200, played 10, old score 0, new score 2\n"
              "Learning opening 100, played 10, old score 0, new score 1\n");
    EXPECT_EQ(book_learned("nbook.bin", 300), 5);
    EXPECT_EQ(book_learned("nbook.bin", 201), 2);
    EXPECT_EQ(book_learned("nbook.bin", 100), 1);
    EXPECT_EQ(book_learn_count, 3);
    // Reported again, it learns again from the same moves.
    learn_result(1);
    EXPECT_EQ(book_learned("nbook.bin", 300), 12);  // 15 x 0.5 = 7.5
}

TEST_F(Learning, OutcomeAndRatingsGiveTheFactor) {
    struct Case {
        int outcome, own, opp;
        uint32_t played;
        int32_t learned, expect;
    } cases[] = {
        {1, 2100, 2000, 100, 0, 25},  {1, 2000, 2000, 100, 0, 50},  {1, 1900, 2000, 100, 0, 50},
        {0, 2100, 2000, 100, 0, -50}, {0, 2000, 2000, 100, 0, -50}, {0, 1900, 2000, 100, 0, -25},
        {2, 2100, 2000, 100, 0, -30}, {2, 2000, 2000, 100, 0, -30}, {2, 1900, 2000, 100, 0, 30},
        // |n f| below 1: ten times f.
        {1, 2100, 2000, 1, 0, 2},
        // The new weight must stay below five times played in size.
        {1, 2000, 2000, 1, 0, 0},
        {0, 2000, 2000, 10, -45, -45},
        // 3 - 14 taken as unsigned is huge: no change is ever accepted.
        {1, 2000, 2000, 3, -14, -14},
        {0, 2000, 2000, 3, -14, -14},
        // A weight that would leave 32 bits is kept.
        {1, 2000, 2000, 4000000000u, 2000000000, 2000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outcome << " " << c.own << "/" << c.opp << " " << c.played
                                        << " " << c.learned);
        make_book("nbook.bin", {{42, c.played, c.learned}});
        remember({{42, 0}});
        own_rating = c.own;
        opp_rating = c.opp;
        std::string out = learn_result(c.outcome);
        EXPECT_EQ(book_learned("nbook.bin", 42), c.expect);
        EXPECT_EQ(out.empty(), c.expect == c.learned) << out;
    }
    own_rating = opp_rating = 2000;
}

TEST_F(Learning, BookLearningReportsWhatItCannotDo) {
    remember({{7, 0}});
    EXPECT_EQ(learn_result(1), "No BinBook found, not learning.\n");
    make_book("nbook.bin", {{7, 10, 0}});
    remember({{5, 0}, {6, 0}, {7, 0}});
    EXPECT_EQ(learn_result(1),
              "Learning opening 7, played 10, old score 0, new score 5\n"
              "No hit in hashed book, not learning.\n"
              "No hit in hashed book, not learning.\n");
    // Nothing remembered, or bughouse: nothing at all.
    book_learn_count = 0;
    EXPECT_EQ(learn_result(1), "");
    remember({{7, 0}});
    variant = BUGHOUSE;
    EXPECT_EQ(learn_result(1), "");
    // Crazyhouse learns in its own book.
    variant = CRAZYHOUSE;
    make_book("zbook.bin", {{7, 10, 0}});
    learn_result(1);
    EXPECT_EQ(book_learned("zbook.bin", 7), 5);
    EXPECT_EQ(book_learned("nbook.bin", 7), 5);
    variant = NORMAL;
}

TEST_F(Learning, LinkedBookLearnsInACopyAndNeverWritesThrough) {
    // A per-user data directory links the books to the installed data.
    std::filesystem::create_directory("installed");
    set_installed_data_dir(std::filesystem::absolute("installed").c_str());
    make_book("installed/nbook.bin", {{7, 10, 0}});
    const Bytes before = read_file("installed/nbook.bin");
    std::filesystem::create_symlink(std::filesystem::absolute("installed/nbook.bin"), "nbook.bin");
    remember({{7, 0}});
    EXPECT_EQ(learn_result(1), "Learning opening 7, played 10, old score 0, new score 5\n");
    EXPECT_FALSE(std::filesystem::is_symlink("nbook.bin"));
    EXPECT_EQ(book_learned("nbook.bin", 7), 5);
    EXPECT_EQ(read_file("installed/nbook.bin"), before);
    // A link to nothing is reported, and nothing is created.
    std::filesystem::remove("nbook.bin");
    std::filesystem::create_symlink("installed/none.bin", "nbook.bin");
    EXPECT_EQ(learn_result(1), "Cannot copy nbook.bin to write it, not learning.\n");
    EXPECT_FALSE(std::filesystem::exists("installed/none.bin"));
    // A link somebody else planted, to a book elsewhere, is neither copied
    // nor written through.
    std::filesystem::create_directory("elsewhere");
    make_book("elsewhere/nbook.bin", {{7, 10, 0}});
    const Bytes theirs = read_file("elsewhere/nbook.bin");
    std::filesystem::remove("nbook.bin");
    std::filesystem::create_symlink(std::filesystem::absolute("elsewhere/nbook.bin"), "nbook.bin");
    EXPECT_EQ(learn_result(1), "BinBook nbook.bin is a symbolic link, not learning.\n");
    EXPECT_TRUE(std::filesystem::is_symlink("nbook.bin"));
    EXPECT_EQ(read_file("elsewhere/nbook.bin"), theirs);
    // Nor is a FIFO opened, which would wait for a writer for good.
    std::filesystem::remove("nbook.bin");
    ASSERT_EQ(mkfifo("nbook.bin", 0666), 0);
    EXPECT_EQ(learn_result(1), "BinBook nbook.bin is a FIFO, not learning.\n");
    set_installed_data_dir(nullptr);
}

// A record that cannot be written (a full disk) is said once, until a write
// succeeds again; the search goes on either way.
TEST_F(Learning, FailedRecordWriteIsSaidOnce) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    learn_files[0] = std::fopen("/dev/full", "rb+");
    ASSERT_NE(learn_files[0], nullptr);
    const std::string said =
        "Cannot write to the learning file standard.lrn (No space left on device): positions are not learned "
        "until it can be.\n";
    std::string out = learn(10, 1, 3);
    EXPECT_NE(out.find(said), std::string::npos) << out;
    out = learn(10, 1, 3);
    EXPECT_EQ(out.find("Cannot write"), std::string::npos) << out;
    std::fclose(learn_files[0]);
    learn_files[0] = nullptr;
    open_learn();
    EXPECT_EQ(learn(10, 1, 3).find("Cannot write"), std::string::npos);
    EXPECT_EQ(header().stored, 1);
    std::fclose(learn_files[0]);
    learn_files[0] = std::fopen("/dev/full", "rb+");
    out = learn(10, 1, 3);
    EXPECT_NE(out.find(said), std::string::npos) << out;
}

TEST_F(Learning, OnlyTheLastSevenBookPositionsLearn) {
    std::vector<BookRecord> recs;
    for (uint32_t k = 10; k < 19; k++) recs.push_back({k * 2, 1000, 0});
    make_book("nbook.bin", recs);
    book_learn_count = 0;
    for (uint32_t k = 10; k < 19; k++) {
        book_learn_keys[book_learn_count] = k * 2;
        book_learn_sides[book_learn_count++] = 0;
    }
    learn_result(0);  // lost, equal ratings: -0.5 x factor
    const int32_t expect[] = {0, 0, -14, -25, -39, -59, -125, -250, -500};
    for (int i = 0; i < 9; i++) EXPECT_EQ(book_learned("nbook.bin", (10 + i) * 2), expect[i]) << i;
}

TEST_F(Learning, ResultCommandLearnsOnlyWhenSwitchedOn) {
    struct Case {
        int enabled, side;
        const char* line;
        int32_t expect;
    } cases[] = {
        {1, WHITE, "result 1-0 {White mates}", 5},
        {1, BLACK, "result 1-0 {White mates}", -5},
        {1, BLACK, "result 0-1 {Black mates}", 5},
        {1, WHITE, "result 0-1 {Black mates}", -5},
        {1, WHITE, "result 1/2-1/2 {Draw}", -3},
        {1, WHITE, "result * {Unfinished}", 0},
        {0, WHITE, "result 1-0 {White mates}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        make_book("nbook.bin", {{64, 10, 0}});
        remember({{64, 0}});
        learning_enabled = c.enabled;
        computer_side = c.side;
        run_line(c.line);
        EXPECT_EQ(book_learned("nbook.bin", 64), c.expect);
    }
}

// Two engines learning in one book at once: gdbm's lock keeps them apart,
// and each waits for the other, so every result is learnt.
TEST_F(Learning, TwoProcessesLearningInOneBookLoseNothing) {
    constexpr int RESULTS = 40;
    make_book("nbook.bin", {{64, 1000000, 0}});
    remember({{64, 0}});
    for (int i = 0; i < 2 * RESULTS; i++) learn_result(2);  // draws: -0.3 each
    const int32_t sequential = book_learned("nbook.bin", 64);
    ASSERT_LT(sequential, 0);

    make_book("nbook.bin", {{64, 1000000, 0}});
    Writers writers([](int) {
        for (int j = 0; j < RESULTS; j++) learn_book(2);
    });
    // A probe holding the book for a moment meanwhile.
    GDBM_FILE reader = nullptr;
    for (int tries = 0; !reader && tries < 500; tries++) {
        reader = gdbm_open("nbook.bin", 16384, GDBM_READER, 0, nullptr);
        if (!reader) usleep(1000);
    }
    usleep(50000);
    if (reader) gdbm_close(reader);
    writers.wait();
    EXPECT_EQ(book_learned("nbook.bin", 64), sequential);
}

// Killed at random moments while learning, the engine leaves a book that
// opens and reads: the learnt record within its bounds, the others intact.
TEST_F(Learning, BookSurvivesKillsWhileLearning) {
    std::vector<BookRecord> recs = {{64, 1000000, 0}};
    for (uint32_t k = 1; k <= 50; k++) recs.push_back({1000 + k, k + 2, static_cast<int32_t>(k)});
    make_book("nbook.bin", recs);
    remember({{64, 0}});
    std::srand(12345);
    constexpr int KILLS = 60;
    for (int run = 0; run < KILLS; run++) {
        pid_t p = fork();
        ASSERT_GE(p, 0);
        if (p == 0) {
            if (!std::freopen("/dev/null", "w", stdout)) _exit(2);
            for (int j = 0;; j++) learn_book(j % 3 == 2 ? 0 : 1);
        }
        usleep(static_cast<useconds_t>(std::rand() % 20000));
        kill(p, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(p, &status, 0), p);
        const int32_t learned = book_learned("nbook.bin", 64);
        ASSERT_LT(std::abs(static_cast<long long>(learned)), 5000000LL) << run;
        for (uint32_t k = 1; k <= 50; k++) ASSERT_EQ(book_learned("nbook.bin", 1000 + k), static_cast<int32_t>(k)) << run;
    }
}

}  // namespace
