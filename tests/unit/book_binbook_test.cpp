#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "book_fixture.h"
#include "position/makemove.h"

namespace {

class BinBook : public BookDir {
protected:
    void TearDown() override {
        free_keycache();
        BookDir::TearDown();
    }
    static std::string repeat(const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; i++) r += s;
        return r;
    }
    // Reads every game of pgn_text into a new database "test.bin" (not
    // weeded); returns what was printed.
    static std::string read_games(const std::string& pgn_text, size_t cache = 1 << 20) {
        write_file("games.pgn", pgn_text);
        FILE* pgn = std::fopen("games.pgn", "r");
        GDBM_FILE db = gdbm_open("test.bin", BINBOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
        EXPECT_TRUE(pgn && db);
        EXPECT_TRUE(set_keycache(cache));
        binbook_write_failed = 0;
        testing::internal::CaptureStdout();
        for (pgn_game_number = 1; !std::feof(pgn); pgn_game_number++) {
            read_pgn_headers(pgn);
            add_pgn_game(pgn, db);
        }
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(binbook_write_failed, 0);
        gdbm_close(db);
        std::fclose(pgn);
        return out;
    }
    // The key of the position after the coordinate moves.
    static uint32_t key_after(const char* moves, Variant v = NORMAL) {
        new_game(v);
        play(moves);
        uint32_t key = binbook_key();
        new_game(v);
        return key;
    }
    // played of the position after moves in "test.bin", -1 when absent.
    static long played(const char* moves, const char* file = "test.bin") {
        GDBM_FILE db = gdbm_open(file, BINBOOK_BLOCK_SIZE, GDBM_READER, 0, nullptr);
        if (!db) return -2;
        BookEntry e{};
        long r = fetch_book_entry(db, key_after(moves), &e) ? static_cast<long>(e.played) : -1;
        gdbm_close(db);
        return r;
    }
    static void store(GDBM_FILE db, const char* moves, uint32_t p, int32_t l) {
        ASSERT_EQ(store_book_entry(db, key_after(moves), BookEntry{p, l}, GDBM_REPLACE), 0);
    }
    // Writes the book of the current rule set with the given records after
    // single white first moves.
    static void make_book(std::initializer_list<std::tuple<const char*, uint32_t, int32_t>> records) {
        GDBM_FILE db = gdbm_open(binbook_name(variant), BINBOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
        ASSERT_TRUE(db);
        for (auto& r : records) store(db, std::get<0>(r), std::get<1>(r), std::get<2>(r));
        gdbm_close(db);
    }
    static std::string probe(Move* m = nullptr) {
        ply = 1;
        testing::internal::CaptureStdout();
        Move got = probe_binbook();
        std::string out = testing::internal::GetCapturedStdout();
        ply = 0;
        if (m) *m = got;
        return out;
    }
};

TEST_F(BinBook, KeyAndRecordBytes) {
    EXPECT_EQ(binbook_key(), hash);
    play("e2e4");
    EXPECT_EQ(binbook_key(), hash ^ 1u);
    EXPECT_EQ(binbook_key(0x12345678u, 1), 0x12345679u);
    EXPECT_EQ(binbook_key(0x12345679u, 0), 0x12345679u);

    // Another program reading the file finds these exact bytes.
    GDBM_FILE db = gdbm_open("test.bin", BINBOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
    ASSERT_TRUE(db);
    ASSERT_EQ(store_book_entry(db, 0x04030201u, BookEntry{0x0a0b0c0du, -2}, GDBM_INSERT), 0);
    EXPECT_EQ(store_book_entry(db, 0x04030201u, BookEntry{1, 1}, GDBM_INSERT), 1);
    char key_bytes[4] = {1, 2, 3, 4};
    datum key = {key_bytes, 4};
    datum value = gdbm_fetch(db, key);
    ASSERT_EQ(value.dsize, 8);
    const unsigned char want[8] = {0x0d, 0x0c, 0x0b, 0x0a, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(std::memcmp(value.dptr, want, 8), 0);
    std::free(value.dptr);
    gdbm_close(db);
}

TEST_F(BinBook, ThreeSightingsWeededFourKept) {
    read_games(repeat("[Event \"a\"]\n\n1. e4 e5 1-0\n\n", 3) + repeat("[Event \"b\"]\n1. d4 d5 0-1\n", 4));
    EXPECT_EQ(played("e2e4"), 2);
    EXPECT_EQ(played("d2d4"), 3);
    EXPECT_EQ(played("d2d4 d7d5"), 3);
    GDBM_FILE db = gdbm_open("test.bin", BINBOOK_BLOCK_SIZE, GDBM_WRITER, 0, nullptr);
    testing::internal::CaptureStdout();
    long left = weed_binbook(db);
    std::string out = testing::internal::GetCapturedStdout();
    gdbm_close(db);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(out, "Weeded 2 moves.\nWeeded 0 moves.\n2 unique positions.\nReorganizing BinBook.\nDone.\n");
    EXPECT_EQ(played("e2e4"), -1);
    EXPECT_EQ(played("d2d4"), 3);
}

TEST_F(BinBook, TokenAtEndOfFileAndPly41) {
    // Ten knight round trips make 40 plies; the 41st (e4) is not counted and
    // the rest of that game is skipped up to the next game's tags.
    std::string shuffle;
    for (int i = 0; i < 10; i++) shuffle += "Nf3 Nf6 Ng1 Ng8 ";
    read_games(repeat("[Event \"long\"]\n" + shuffle + "e4 e5 Nf3 *\n", 4) +
               repeat("[Event \"x\"]\n1. c4 e5 *\n", 3) + "[Event \"last\"]\n1. c4 e5");
    EXPECT_EQ(played("g1f3"), 2 + 4 * 10 - 3);
    EXPECT_EQ(played("e2e4"), -1);
    EXPECT_EQ(played("c2c4 e7e5"), 3);
}

TEST_F(BinBook, RealWorldMovetext) {
    // Variations (nested), glyphs, annotation marks, check marks left out or
    // added, castling with zeros, comments of all kinds, CR-LF ends, a game
    // without a result.
    const std::string game =
        "[Event \"real\"]\r\n[White \"A [B]\"]\r\n\r\n"
        "1. e4 $1 e5!? ; to the end of the line, Qh9 (\r\n2. Nf3! {a {nested} comment} Nc6 (2... d6 3. d4 (3. Bc4 Be7) exd4) 3. Bb5 $14 a6\r\n"
        "4. Ba4 Nf6 5. 0-0 Be7 6. Re1+ b5 7. Bb3 d6 8. c3 0-0 9. h3 [%clk 0:01:00] Nb8 10. d4 Nbd7 \r\n"
        "1/2-1/2\r\n\r\n";
    const std::string no_result = "[Event \"open\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n\n";
    // Origin squares written out, as other programs do where SAN needs them.
    const std::string long_form = "[Event \"long\"]\n1. e2e4 e7-e5 2. Ng1f3 Nb8c6 3. Bf1-b5 a7a6 4. Qd1e2 *\n";
    const std::string out = read_games(repeat(game, 3) + no_result + repeat(long_form, 2));
    EXPECT_EQ(out.find("No move match"), std::string::npos) << out;
    EXPECT_EQ(played("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), 2 + 3);
    EXPECT_EQ(played("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 d1e2"), -1);  // seen twice
    EXPECT_EQ(played("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5 a4b3 d7d6 c2c3 e8g8 h2h3 "
                     "c6b8 d2d4 b8d7"),
              2);
    EXPECT_EQ(played("e2e4 e7e5 g1f3 d7d6"), -1);
    EXPECT_EQ(played("e2e4 e7e5 g1f3 b8c6 f1c4"), -1);
}

TEST_F(BinBook, BadPgnInput) {
    std::string huge = "[Event \"huge\"]\n1. e4 ";
    for (int i = 0; i < 200000; i++) huge += "{x} ";
    huge += std::string(5000, 'N') + " e5 *\n";
    std::string noise = "[Event \"noise\"]\n";
    for (int i = 0; i < 50000; i++) noise += static_cast<char>((i * 131 + 7) % 256);
    const std::string out = read_games("1. e4 Zz9 e5 *\n[Event \"y\"]\n1. d4 Qh5 *\n" + huge + noise +
                                       "\n[Event \"z\"]\n1. Nf3 {never closed");
    EXPECT_NE(out.find("No move match! -Zz9-\n"), std::string::npos);
    EXPECT_NE(out.find("No move match! -Qh5-\n"), std::string::npos);
}

TEST_F(BinBook, ProbeChoosesByWeight) {
    std::string out;
    Move m;
    // 15 x 5 is not more than 100: the light move never plays.
    make_book({{"e2e4", 5, 0}, {"d2d4", 100, 0}});
    for (uint32_t seed = 1; seed <= 100; seed++) {
        seed_book_random(seed);
        out = probe(&m);
        ASSERT_EQ(coord(m), "d2d4");
    }
    EXPECT_NE(out.find("Move e2e4: 5 times played, 0 learned\n"), std::string::npos);
    EXPECT_NE(out.find("Book moves: raw: 20 cut : 2\n"), std::string::npos);

    // 15 x 10 is: the light move wins when its random share is large enough.
    make_book({{"e2e4", 10, 0}, {"d2d4", 100, 0}});
    int light = 0;
    for (uint32_t seed = 1; seed <= 600; seed++) {
        seed_book_random(seed);
        probe(&m);
        light += coord(m) == "e2e4";
    }
    EXPECT_GT(light, 5);
    EXPECT_LT(light, 100);  // about 5.6%
}

TEST_F(BinBook, LearnedWeightBelowThreeNeverChosen) {
    make_book({{"e2e4", 3, -1}, {"d2d4", 2, 0}});
    Move m;
    std::string out = probe(&m);
    EXPECT_EQ(coord(m), "none");
    EXPECT_EQ(out,
              "Move d2d4: 2 times played, 0 learned\nMove e2e4: 3 times played, -1 learned\n"
              "Book moves: raw: 20 cut : 0\n");
}

TEST_F(BinBook, ProbeRecordsForLearning) {
    make_book({{"g1f3", 40, 0}});
    Move m;
    probe(&m);
    ASSERT_EQ(coord(m), "g1f3");
    ASSERT_EQ(book_learn_count, 1);
    EXPECT_EQ(book_learn_sides[0], 1);
    EXPECT_EQ(book_learn_keys[0] ^ static_cast<uint32_t>(book_learn_sides[0]), key_after("g1f3"));
}

TEST_F(BinBook, AntiRepetition) {
    make_book({{"g1f3", 40, 0}});
    // Black's knight going home would make the third occurrence.
    play("g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1");
    std::string out = probe();
    EXPECT_NE(out.find("Anti-book-rep-trick...\n"), std::string::npos);
    EXPECT_EQ(book_ply, 50);
}

TEST_F(BinBook, BookFilesPerRuleSet) {
    const struct {
        Variant v;
        const char* name;
    } names[] = {{NORMAL, "nbook.bin"}, {CRAZYHOUSE, "zbook.bin"}, {BUGHOUSE, "zbook.bin"},
                 {SUICIDE, "sbook.bin"}, {LOSERS, "lbook.bin"}};
    for (const auto& n : names) EXPECT_STREQ(binbook_name(n.v), n.name);
    // Losers: with a capture on offer only the capture is a book move.
    setup(LOSERS, "rnbqkbnr/ppp1pppp/8/3p4/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
    compute_hash();
    const uint32_t quiet = binbook_key();
    const uint32_t capture = key_after("e2e4 d7d5 e4d5", LOSERS);
    play("e2e4 d7d5");
    GDBM_FILE db = gdbm_open("lbook.bin", BINBOOK_BLOCK_SIZE, GDBM_NEWDB, 0664, nullptr);
    store_book_entry(db, capture, BookEntry{3, 0}, GDBM_INSERT);
    store_book_entry(db, quiet, BookEntry{300, 0}, GDBM_INSERT);
    gdbm_close(db);
    Move m;
    probe(&m);
    EXPECT_EQ(coord(m), "e4d5");
}

TEST_F(BinBook, MissingOrBrokenBookFiles) {
    Move m;
    EXPECT_EQ(probe(&m), "No BinBook found.\n");
    EXPECT_EQ(coord(m), "none");

    // A real book cut short, an empty file, and a file that is no database.
    read_games(repeat("[Event \"a\"]\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n", 5));
    struct stat st{};
    ASSERT_EQ(stat("test.bin", &st), 0);
    for (off_t size : {st.st_size / 2, static_cast<off_t>(600), static_cast<off_t>(0)}) {
        ASSERT_EQ(std::system("cp test.bin nbook.bin"), 0);
        ASSERT_EQ(truncate("nbook.bin", size), 0);
        probe(&m);  // must not crash; a book move only when the record is still there
    }
    write_file("nbook.bin", std::string(70000, '\x5a'));
    std::string out = probe(&m);
    EXPECT_EQ(coord(m), "none");
    EXPECT_NE(out.find("not readable"), std::string::npos) << out;
}

// The shipped book cut to half its size: gdbm finds its buckets gone.
TEST_F(BinBook, BookCutShortIsReported) {
    const std::string copy = std::string("cp '") + KOLVO_SOURCE_DIR + "/data/nbook.bin' nbook.bin";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    Move m;
    std::string out = probe(&m);
    EXPECT_NE(coord(m), "none") << out;
    struct stat st{};
    ASSERT_EQ(stat("nbook.bin", &st), 0);
    ASSERT_EQ(truncate("nbook.bin", st.st_size / 2), 0);
    out = probe(&m);
    EXPECT_EQ(coord(m), "none");
    EXPECT_NE(out.find("BinBook nbook.bin is not readable (File seek error); no book move.\n"), std::string::npos)
        << out;
    EXPECT_EQ(out.find("Book moves"), std::string::npos) << out;
}

// ---- the "book" command ----

// Runs build_binbook in a child with the given answers on standard input;
// returns its exit status (-signal when killed), its output in *out.
// trouble: killed while it reads the games, run in a directory that no
// longer exists, or under a 2 GB address space limit.
// FULL_DISK_AT_OPEN and FULL_DISK_LATER stand for a full disk by a file
// size limit: too small for the new book's first block, or for its games.
// PLANTED_LINK: a link to "victim" at the temporary book's name.
enum Trouble { NO_TROUBLE, KILLED_WHILE_READING, NO_DIRECTORY, LOW_MEMORY, FULL_DISK_AT_OPEN, FULL_DISK_LATER,
               PLANTED_LINK };

std::string read_text(const char* name) {
    std::string text;
    if (FILE* f = std::fopen(name, "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
        std::fclose(f);
    }
    return text;
}

int run_build(const std::string& answers, std::string* out, Trouble trouble = NO_TROUBLE) {
    FILE* in = std::fopen("answers.txt", "w");
    std::fputs(answers.c_str(), in);
    std::fclose(in);
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen("answers.txt", "r", stdin) || !std::freopen("build.out", "w", stdout)) _exit(99);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (trouble == NO_DIRECTORY && (mkdir("gone", 0700) != 0 || chdir("gone") != 0 || rmdir("../gone") != 0))
            _exit(98);
        if (trouble == LOW_MEMORY) {
            struct rlimit limit = {size_t{2} << 30, size_t{2} << 30};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(98);
        }
        if (trouble == FULL_DISK_AT_OPEN || trouble == FULL_DISK_LATER) {
            signal(SIGXFSZ, SIG_IGN);
            const rlim_t size = trouble == FULL_DISK_AT_OPEN ? 4096 : 64 * 1024;
            struct rlimit limit = {size, size};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
        }
        if (trouble == PLANTED_LINK) {
            const std::string temp = "nbook.bin.new." + std::to_string(getpid());
            if (symlink("victim", temp.c_str()) != 0) _exit(98);
        }
        build_binbook();
        // The build leaves the initial position, not the last game's.
        _exit(game_ply == 0 && white_to_move && book_ply == 0 ? 0 : 3);
    }
    if (trouble == KILLED_WHILE_READING) {
        // Once the games are being read, and some are done.
        for (int waited = 0; waited < 20000; waited += 10) {
            FILE* f = std::fopen("build.out", "r");
            char buf[4096] = "";
            size_t n = f ? std::fread(buf, 1, sizeof buf - 1, f) : 0;
            if (f) std::fclose(f);
            buf[n] = '\0';
            if (std::strstr(buf, "Building..........")) break;
            usleep(10000);
        }
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    FILE* f = std::fopen("build.out", "r");
    out->clear();
    if (f) {
        for (int c; (c = std::fgetc(f)) != EOF;) *out += static_cast<char>(c);
        std::fclose(f);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(BinBook, BuildCommand) {
    write_file("games.pgn", repeat("[Event \"a\"]\n1. e4 e5 2. Nf3 *\n", 4));
    std::string out;
    ASSERT_EQ(run_build("games.pgn\n4096\n", &out), 0);
    std::string dots = out.substr(out.find("Building"), 12);
    EXPECT_EQ(dots, "Building....");
    EXPECT_EQ(out.substr(0, out.find("Building")),
              "\nName of PGN book: \nSize of KeyCache (bytes): Freeing hash and eval cache\nAllocating keycache\n");
    EXPECT_NE(out.find("\nWeeding book moves.\nWeeded 0 moves.\n3 unique positions.\nReorganizing BinBook.\nDone.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(played("e2e4 e7e5 g1f3", "nbook.bin"), 3);

    // A KeyCache size of 0 or no number: the default is used.
    for (const char* size : {"0", "lots", "", "99999999999"}) {
        ASSERT_EQ(run_build(std::string("games.pgn\n") + size + "\n", &out), 0) << size;
        EXPECT_NE(out.find("using 16000000"), std::string::npos) << size;
        EXPECT_EQ(played("e2e4 e7e5 g1f3", "nbook.bin"), 3);
    }
}

TEST_F(BinBook, FailedBuildsKeepTheOldBook) {
    write_file("games.pgn", repeat("[Event \"a\"]\n1. e4 e5 2. Nf3 *\n", 4));
    std::string out;
    ASSERT_EQ(run_build("games.pgn\n100\n", &out), 0);
    ASSERT_EQ(played("e2e4", "nbook.bin"), 3);

    EXPECT_EQ(run_build("nosuch.pgn\n100\n", &out), 1);
    EXPECT_EQ(out, "\nName of PGN book: PGN book not found!\n");
    EXPECT_EQ(run_build("", &out), 1);

    write_file("garbage.pgn", "this is no PGN\n");
    EXPECT_EQ(run_build("garbage.pgn\n100\n", &out), 1);
    EXPECT_NE(out.find("0 unique positions.\nNo book positions in the PGN file; the old book is kept.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Done."), std::string::npos) << out;
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);

    // Killed in the middle of a long build.
    std::string many;
    for (int i = 0; i < 40000; i++) many += "[Event \"" + std::to_string(i) + "\"]\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *\n";
    write_file("many.pgn", many);
    EXPECT_EQ(run_build("many.pgn\n100000\n", &out, KILLED_WHILE_READING), -SIGKILL);
    EXPECT_NE(out.find("Building."), std::string::npos);
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);
    EXPECT_EQ(played("d2d4", "nbook.bin"), -1);
    // Only the half-built temporary book is left behind.
    EXPECT_EQ(std::system("ls | grep -q '^nbook.bin.new.' && rm nbook.bin.new.*"), 0);

    // The new book cannot be created.
    const std::string pgn_path = std::string(dir) + "/games.pgn";
    EXPECT_EQ(run_build(pgn_path + "\n100\n", &out, NO_DIRECTORY), 1);
    EXPECT_EQ(out.find("\nName of PGN book: Error opening binbook: nbook.bin.new."), 0u) << out;
    EXPECT_NE(out.find(" cannot be created (No such file or directory).\n"), std::string::npos) << out;

    // A full disk says what failed and why, and keeps the old book.
    EXPECT_EQ(run_build("games.pgn\n100\n", &out, FULL_DISK_AT_OPEN), 1);
    EXPECT_NE(out.find("Error opening binbook: nbook.bin.new."), std::string::npos) << out;
    EXPECT_NE(out.find(" cannot be written (File write error: File too large).\n"), std::string::npos) << out;
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);
    // 4096 games of different pawn moves: a book larger than the limit.
    std::string lots;
    for (int i = 0; i < 4096; i++) {
        const auto file = [i](int shift) { return std::string(1, static_cast<char>('a' + (i >> shift) % 8)); };
        lots += "[Event \"x\"]\n1. " + file(0) + "3 " + file(3) + "6 2. " + file(6) + "4 " + file(9) + "5 *\n";
    }
    write_file("lots.pgn", lots);
    EXPECT_EQ(run_build("lots.pgn\n1\n", &out, FULL_DISK_LATER), 1);
    EXPECT_NE(out.find("Error writing binbook (File write error: File too large); the old book is kept.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);

    // A link planted at the temporary name is replaced, never written through.
    write_file("victim", "not a book\n");
    EXPECT_EQ(run_build("games.pgn\n100\n", &out, PLANTED_LINK), 0) << out;
    EXPECT_EQ(read_text("victim"), "not a book\n");
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);
    std::remove("victim");

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer needs more address space
    EXPECT_EQ(run_build("games.pgn\n3000000000\n", &out, LOW_MEMORY), 1);
    EXPECT_NE(out.find("Allocating keycache\nNot enough RAM!\n"), std::string::npos) << out;
#endif
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);
    EXPECT_EQ(std::system("ls | grep -q 'book.bin.new'"), 256) << "a temporary book was left";
}

// A killed build leaves its temporary book, named after its process: the
// next build removes those of processes that no longer run, and only those.
TEST_F(BinBook, BuildRemovesTheLeftoversOfDeadBuilds) {
    std::fflush(stdout);
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string d = std::to_string(dead), me = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"nbook.bin.new." + d, true},        {"nbook.bin.new." + me, false},  // this process runs
        {"nbook.bin.new." + d + "x", false}, {"nbook.bin.new.", false},
        {"xnbook.bin.new." + d, false},      {"zbook.bin.new." + d, false},  // another book's
        {"nbook.bin.new.0", false},
    };
    for (const Case& c : cases) write_file(c.name.c_str(), "left over");
    ASSERT_EQ(mkdir(("nbook.bin.new.1" + d).c_str(), 0777), 0);  // no file: kept
    write_file("games.pgn", repeat("[Event \"a\"]\n1. e4 e5 2. Nf3 *\n", 4));
    std::string out;
    ASSERT_EQ(run_build("games.pgn\n4096\n", &out), 0) << out;
    struct stat st{};
    for (const Case& c : cases) EXPECT_EQ(stat(c.name.c_str(), &st) != 0, c.removed) << c.name;
    EXPECT_EQ(stat(("nbook.bin.new.1" + d).c_str(), &st), 0);
    EXPECT_EQ(played("e2e4", "nbook.bin"), 3);
}

}  // namespace
