/*
 * Checks how kolvo.rc is read into the program's global settings. A test hands a text to read,
 * which writes the file, runs read_rc_file and returns the printed output; the test then compares
 * output, settings, evaluation tables and rc_fingerprint with what the text asks for. Many texts
 * come from full_file, which puts the values in the order the reader takes them, since a value is
 * known by its position and not by a name. The settings outlive a test, so TearDown restores them.
 * The out-of-memory cases run in child processes, which keeps their exit and memory limit away
 * from the other tests.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "eval/crazyhouse.h"
#include "eval/eval.h"
#include "interface/config.h"
#include "proof/pn.h"
#include "position_setup.h"
#include "search/search.h"
#include "search/tt.h"

namespace {

// Runs each test in a fresh directory and puts the built-in configuration
// (and the evaluation tables) back afterwards.
class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        std::snprintf(dir, sizeof dir, "/tmp/kolvo_rc_XXXXXX");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        // A read without a file leaves these tables as they are, so they need copies of their own.
        // The byte counts come from the copies, whose dimensions must therefore match the globals.
        std::memcpy(saved_tropism, zh_tropism, sizeof saved_tropism);
        std::memcpy(saved_zone, king_zone_penalty, sizeof saved_zone);
    }
    void TearDown() override {
        std::remove(RC_FILE_NAME);
        // Without a file the reader sets the built-in sizes and switches. The tables are copied
        // back afterwards, and init_zh_tables runs last so that it works from the restored values.
        read(nullptr);  // defaults again
        std::memcpy(zh_tropism, saved_tropism, sizeof saved_tropism);
        std::memcpy(king_zone_penalty, saved_zone, sizeof saved_zone);
        init_zh_tables();
        EXPECT_EQ(chdir(old_dir), 0);
        // rmdir removes only an empty directory, so kolvo.rc must already be gone.
        rmdir(dir);
    }
    // Writes text as kolvo.rc (none when null), reads it; returns the output.
    static std::string read(const char* text) {
        // A file left by an earlier call in the same test would otherwise be found when text is
        // null.
        std::remove(RC_FILE_NAME);
        if (text) {
            FILE* f = std::fopen(RC_FILE_NAME, "w");
            std::fputs(text, f);
            std::fclose(f);
        }
        testing::internal::CaptureStdout();
        read_rc_file();
        return testing::internal::GetCapturedStdout();
    }

    char old_dir[4096];
    char dir[64];
    int saved_tropism[5][9];
    int saved_zone[15][9];
};

// The totals are entries times entry size: 2*300000*20 = 12000000, 300000*20 = 6000000 and
// 200000*12 = 2400000. The quiescence table takes its count from the transposition table size.
const char* const DEFAULT_ALLOCATION =
    "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
    "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n"
    "Allocated 200000 eval cache entries, totalling 2400000 bytes.\n";

// A complete file: sizes, scale, the eleven switches, five tropism rows and
// fifteen king-zone rows; comments before every value and text after.
std::string full_file(const char* scale, const char* switches[9]) {
    std::string s = "# Kolvo configuration\n# sizes\n1000 entries\n#\n2000\n3000\n";
    s += std::string("# scale\n") + scale + "\n";
    for (int i = 0; i < 9; i++) s += std::string("# switch\n") + switches[i] + "  trailing words\n";
    for (int r = 0; r < 5; r++) {
        char line[80];
        // The first and last numbers identify the row: row 4 reads 50 25 -5 7 0 1 4, one value for
        // each distance from 1 to 7.
        std::snprintf(line, sizeof line, "# tropism row %d\n%d 25 -5 7 0 1 %d\n", r, 10 * (r + 1), r);
        s += line;
    }
    for (int r = 0; r < 15; r++) {
        char line[80];
        // Nine values a row, with no comment lines between. Row 14 starts with 14 and ends with
        // 114, so a misplaced row or column shows up.
        std::snprintf(line, sizeof line, "%d -25 2 3 4 5 6 7 %d\n", r, 100 + r);
        s += line;
    }
    return s;
}

TEST_F(ConfigFile, NoFileGivesDefaults) {
    // Both are set against their defaults, futility 1 and king zone 0, to show that a missing file
    // resets them instead of leaving them alone.
    opt_futility = 0;
    zh_king_zone = 1;
    EXPECT_EQ(read(nullptr), std::string("No configuration file!\n") + DEFAULT_ALLOCATION);
    // The default sum without the 1 for a loaded file: 2 for hand scaling, 4 for a scale of 1.0,
    // and 8 + 32 + 64 for the other three switches that default to 1.
    EXPECT_STREQ(rc_fingerprint, "110");
    EXPECT_EQ(rc_loaded, 0);
    EXPECT_EQ(tt_size, 300000);
    EXPECT_EQ(ecache_size, 200000);
    EXPECT_EQ(pn_max_nodes, 200000);
    EXPECT_EQ(zh_scale, 1.0f);
    const int expected[] = {1, 1, 0, 0, 1, 0, 0, 1, 0};
    const int got[] = {zh_hand_scaling, opt_drop_reduction, opt_drop_pruning, learning_enabled,
                       opt_futility, opt_one_reply, opt_recapture, zh_king_patterns, zh_king_zone};
    for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], expected[i]) << "switch " << i;
    // Built-in crazyhouse tables stay.
    EXPECT_EQ(zh_tropism[ZH_QUEEN][1], 100);
    EXPECT_EQ(king_zone_penalty[14][8], 900);
}

TEST_F(ConfigFile, ShippedExampleHoldsTheDefaults) {
    FILE* f = std::fopen(KOLVO_SOURCE_DIR "/data/kolvo.rc", "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    // c is an int so that EOF stays distinct from a byte of value 255.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    EXPECT_EQ(read(text.c_str()), DEFAULT_ALLOCATION);
    EXPECT_EQ(rc_loaded, 1);
    EXPECT_STREQ(rc_fingerprint, "111");  // the defaults plus rc_loaded
    EXPECT_EQ(pn_max_nodes, 200000);
    EXPECT_EQ(zh_scale, 1.0f);
    const int expected[] = {1, 1, 0, 0, 1, 0, 0, 1, 0};
    const int got[] = {zh_hand_scaling, opt_drop_reduction, opt_drop_pruning, learning_enabled,
                       opt_futility, opt_one_reply, opt_recapture, zh_king_patterns, zh_king_zone};
    for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], expected[i]) << "switch " << i;
    // ZH_TROPISM_DEFAULT starts at distance 1 in column 0, while the live table uses the distance
    // itself as its index, hence d - 1.
    for (int k = 0; k < 5; k++)
        for (int d = 1; d <= 7; d++) EXPECT_EQ(zh_tropism[k][d], ZH_TROPISM_DEFAULT[k][d - 1]);
    for (int h = 0; h < 15; h++)
        for (int a = 0; a < 9; a++) EXPECT_EQ(king_zone_penalty[h][a], KING_ZONE_DEFAULT[h][a]);
}

TEST_F(ConfigFile, EveryItemInOrderWithComments) {
    // All but the first differ from their defaults, so a switch the reader skipped or misplaced
    // would be noticed.
    const char* switches[9] = {"1", "0", "1", "1", "0", "1", "1", "0", "1"};
    const std::string out = read(full_file("1.0", switches).c_str());
    EXPECT_EQ(out,
              "Allocated 2*1000 hash entries, totalling 40000 bytes.\n"
              "Allocated 1000 quiescenthash entries, totalling 20000 bytes.\n"
              "Allocated 2000 eval cache entries, totalling 24000 bytes.\n");
    EXPECT_EQ(rc_loaded, 1);
    EXPECT_EQ(tt_size, 1000);
    EXPECT_EQ(ecache_size, 2000);
    EXPECT_EQ(pn_max_nodes, 3000);
    EXPECT_EQ(zh_scale, 1.0f);
    const int got[] = {zh_hand_scaling, opt_drop_reduction, opt_drop_pruning, learning_enabled,
                       opt_futility, opt_one_reply, opt_recapture, zh_king_patterns, zh_king_zone};
    for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], switches[i][0] - '0') << "switch " << i;
    // 1 + 2 + 4 + 0 + 16 + 0 + 0 + 128
    EXPECT_STREQ(rc_fingerprint, "151");
    // File rows: pawn, bishop, knight, rook, queen.
    EXPECT_EQ(zh_tropism[ZH_PAWN][1], 10);
    EXPECT_EQ(zh_tropism[ZH_BISHOP][1], 20);
    EXPECT_EQ(zh_tropism[ZH_KNIGHT][1], 30);
    EXPECT_EQ(zh_tropism[ZH_ROOK][1], 40);
    EXPECT_EQ(zh_tropism[ZH_QUEEN][1], 50);
    EXPECT_EQ(zh_tropism[ZH_QUEEN][7], 4);
    EXPECT_EQ(zh_tropism[ZH_ROOK][3], -5);
    // A1 and A4 are three squares apart, so the map must hold the rook row's third value. Its
    // entries are unsigned bytes, where -5 is stored as 251. This also shows that the map is
    // rebuilt after the file is read.
    EXPECT_EQ(zh_tropism_map[ZH_ROOK][A1][A4], static_cast<uint8_t>(-5));
    EXPECT_EQ(king_zone_penalty[0][0], 0);
    EXPECT_EQ(king_zone_penalty[14][0], 14);
    EXPECT_EQ(king_zone_penalty[14][8], 114);
    EXPECT_EQ(king_zone_penalty[3][1], -25);
}

TEST_F(ConfigFile, HalfScaleTruncatesTowardZero) {
    const char* switches[9] = {"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    read(full_file("0.5", switches).c_str());
    EXPECT_EQ(zh_scale, 0.5f);
    // The halves show the rounding: 25 gives 12.5 and is cut to 12, -5 gives -2.5 and is cut to
    // -2, where rounding down would give -3.
    EXPECT_EQ(zh_tropism[ZH_PAWN][1], 5);
    EXPECT_EQ(zh_tropism[ZH_PAWN][2], 12);   // 25
    EXPECT_EQ(zh_tropism[ZH_PAWN][3], -2);   // -5
    EXPECT_EQ(zh_tropism[ZH_PAWN][4], 3);    // 7
    EXPECT_EQ(zh_tropism[ZH_BISHOP][1], 10); // 20
    EXPECT_EQ(king_zone_penalty[13][0], 6);
    EXPECT_EQ(king_zone_penalty[13][1], -12);
    EXPECT_EQ(king_zone_penalty[13][8], 56);  // 113
    // Scale not 1.0 and every switch 0: only rc_loaded counts.
    EXPECT_STREQ(rc_fingerprint, "1");
}

TEST_F(ConfigFile, FingerprintIsAWeightedSum) {
    // A loaded file adds 1 and a scale of 1.0 adds 4, hence 5 with all switches off. The default
    // switches give 111, or 107 once the scale is 0.9. A hand scaling of 2 falls back to 1 and
    // adds 2, giving 7; taken as it stands it would add 4.
    struct Case {
        const char* scale;
        const char* switches[9];
        const char* fingerprint;
    } cases[] = {
        {"1.0", {"0", "0", "0", "0", "0", "0", "0", "0", "0"}, "5"},
        {"1", {"1", "1", "1", "1", "1", "1", "1", "1", "1"}, "255"},
        {"0.9", {"1", "1", "0", "0", "1", "0", "0", "1", "0"}, "107"},
        // Values other than 0 and 1 are refused for the default, so nothing
        // carries into the other weights.
        {"1.0", {"2", "0", "0", "0", "0", "0", "0", "0", "0"}, "7"},
        {"1.0", {"0", "0", "0", "0", "0", "0", "0", "0", "3"}, "5"},
        {"1.0", {"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"}, "111"},
    };
    for (const Case& c : cases) {
        // The cast drops the const that the loop variable puts on the array; full_file only reads
        // the pointers.
        read(full_file(c.scale, const_cast<const char**>(c.switches)).c_str());
        EXPECT_STREQ(rc_fingerprint, c.fingerprint) << c.scale << " " << c.switches[0];
    }
}

TEST_F(ConfigFile, SwitchesOtherThanZeroAndOneAreRefusedByLine) {
    const char* switches[9] = {"1", "-1", "0", "7", "1", "0", "0", "1", "0"};
    const std::string out = read(full_file("1.0", switches).c_str());
    // Lines 1 to 8 hold the sizes and the scale; each switch follows its comment.
    EXPECT_NE(out.find("kolvo.rc: line 12: drop reduction switch -1 refused (0 or 1 allowed); using 1.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("kolvo.rc: line 16: learning switch 7 refused (0 or 1 allowed); using 0.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(opt_drop_reduction, 1);
    EXPECT_EQ(learning_enabled, 0);
    EXPECT_EQ(zh_hand_scaling, 1);
    // The other seven switches hold their defaults, so once both refused ones fall back the sum
    // equals that of a default file.
    EXPECT_STREQ(rc_fingerprint, "111");
}

TEST_F(ConfigFile, ShortFileRepeatsItsLastLine) {
    // The final 1 is the scale, and it is read again for each switch and table row that follows.
    read("1000\n2000\n3000\n1\n");
    EXPECT_EQ(tt_size, 1000);
    EXPECT_EQ(ecache_size, 2000);
    EXPECT_EQ(pn_max_nodes, 3000);
    EXPECT_EQ(zh_scale, 1.0f);
    const int got[] = {zh_hand_scaling, opt_drop_reduction, opt_drop_pruning, learning_enabled,
                       opt_futility, opt_one_reply, opt_recapture, zh_king_patterns, zh_king_zone};
    for (int i = 0; i < 9; i++) EXPECT_EQ(got[i], 1) << "switch " << i;
    EXPECT_STREQ(rc_fingerprint, "255");
    // Each row reads the single number into its first entry only.
    EXPECT_EQ(zh_tropism[ZH_QUEEN][1], 1);
    EXPECT_EQ(zh_tropism[ZH_QUEEN][2], 0);
    EXPECT_EQ(king_zone_penalty[14][0], 1);
    EXPECT_EQ(king_zone_penalty[14][1], 0);

    // Ending on a comment: that comment line stands for the rest, so the
    // remaining items keep their start value 0.
    read("1000\n# the end");
    EXPECT_EQ(tt_size, 1000);
    EXPECT_EQ(opt_futility, 0);
    EXPECT_EQ(ecache_size, 200000);  // 0 is refused
    // The scale reads as 0 too, so its 4 is missing and just the 1 for the loaded file remains.
    EXPECT_STREQ(rc_fingerprint, "1");
}

TEST_F(ConfigFile, MalformedValuesKeepZero) {
    // Text that does not begin with a number reads as 0. For a switch that is an allowed value, so
    // it is not replaced by the default: hand scaling ends at 0 although it defaults to 1.
    const char* switches[9] = {"on", "1", "x1", "1", "1", "1", "1", "1", "1"};
    read(full_file("big", switches).c_str());
    EXPECT_EQ(zh_hand_scaling, 0);
    EXPECT_EQ(opt_drop_reduction, 1);
    EXPECT_EQ(opt_drop_pruning, 0);
    EXPECT_EQ(zh_scale, 0.0f);
    // 0.0 is a legal factor: every configured table value becomes 0.
    EXPECT_EQ(king_zone_penalty[14][8], 0);
}

TEST_F(ConfigFile, BadTableSizesAreRefused) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"0\n200000\n200000\n1.0\n",
         "kolvo.rc: transposition table size 0 refused (1 to 50000000 allowed); using 300000.\n"},
        {"-5\n200000\n200000\n1.0\n",
         "kolvo.rc: transposition table size -5 refused (1 to 50000000 allowed); using 300000.\n"},
        {"99999999999999\n200000\n200000\n1.0\n",
         "kolvo.rc: transposition table size 2147483647 refused (1 to 50000000 allowed); using "
         "300000.\n"},
        {"300000\n-1\n200000\n1.0\n",
         "kolvo.rc: eval cache size -1 refused (1 to 200000000 allowed); using 200000.\n"},
        {"300000\n200000\n0\n1.0\n",
         "kolvo.rc: proof-number node count 0 refused (1 to 40000000 allowed); using 200000.\n"},
    };
    // Each text spoils one size and gives the defaults for the others, so the allocation report is
    // the default one every time. The number too large for an int is reported as 2147483647, the
    // largest int, and then refused by the range check.
    for (const Case& c : cases) {
        const std::string out = read(c.text);
        // Position 0 means that the refusal is printed ahead of the allocation lines.
        EXPECT_EQ(out.find(c.message), 0u) << out;
        EXPECT_NE(out.find(DEFAULT_ALLOCATION), std::string::npos) << out;
        EXPECT_EQ(pn_max_nodes, 200000);
    }
}

TEST_F(ConfigFile, AbsurdScaleAndTableValuesAreBounded) {
    const char* switches[9] = {"1", "1", "0", "0", "1", "0", "0", "1", "0"};
    std::string text = full_file("1e300", switches);
    // The tropism rows hold no -25, so the first match is the start of king-zone row 1 and the
    // huge number lands in entry [1][1]. It is held at the limit, whereas the scale goes back to
    // 1.0.
    text.replace(text.find("1 -25"), 5, "1 -99999999999");
    const std::string out = read(text.c_str());
    EXPECT_NE(out.find("crazyhouse scale factor"), std::string::npos) << out;
    EXPECT_NE(out.find("king-zone values held"), std::string::npos) << out;
    EXPECT_EQ(zh_scale, 1.0f);
    EXPECT_EQ(king_zone_penalty[1][1], -MAX_RC_TABLE_VALUE);
}

TEST_F(ConfigFile, SwitchesReachTheCrazyhouseEvaluation) {
    // A black king whose surroundings white attacks, with white holding
    // pieces: the king-zone term only counts when configured on.
    const char* off[9] = {"1", "1", "0", "0", "1", "0", "0", "1", "0"};
    const char* on[9] = {"1", "1", "0", "0", "1", "0", "0", "1", "1"};
    std::string text = full_file("1.0", on);
    read(full_file("1.0", off).c_str());
    setup(CRAZYHOUSE, "6k1/5ppp/8/8/8/8/5PPP/Q5K1 w - - 0 1", "[QQRR] []");
    const int without = zh_score();
    // The two files differ in the last switch alone, and the position is not set up again, so a
    // change in score must come from the king-zone term.
    read(text.c_str());
    EXPECT_EQ(zh_king_zone, 1);
    const int with = zh_score();
    EXPECT_NE(with, without);
}

#if !defined(__SANITIZE_ADDRESS__)
// With the address space held below what the tables need.
void read_with_little_memory(const char* text) {
    // The file is written before the limit applies, and TearDown removes it, since the child
    // process works in the same directory.
    FILE* f = std::fopen(RC_FILE_NAME, "w");
    std::fputs(text, f);
    std::fclose(f);
    // EXPECT_EXIT matches its pattern against standard error, so standard output is pointed there.
    dup2(2, 1);  // the message goes to standard output
    // 400 MiB, or 419430400 bytes, for the whole process, so this function belongs inside
    // EXPECT_EXIT. AddressSanitizer reserves far more address space than that, hence the guard
    // above.
    struct rlimit limit = {400u << 20, 400u << 20};
    setrlimit(RLIMIT_AS, &limit);
    read_rc_file();
}

TEST_F(ConfigFile, OutOfMemoryEndsWithStatusOne) {
    // 50000000 is the largest size accepted, so it passes the range check and fails in the
    // allocation: 2*50000000*20 is 2000000000 bytes.
    EXPECT_EXIT(read_with_little_memory("50000000\n200000\n200000\n1.0\n"),
                ::testing::ExitedWithCode(1), "Out of memory allocating hashtables.");
    // With 1000 entries the hash tables fit, so the failure moves on to the eval cache, which
    // needs 200000000*12 = 2400000000 bytes.
    EXPECT_EXIT(read_with_little_memory("1000\n200000000\n200000\n1.0\n"),
                ::testing::ExitedWithCode(1), "Out of memory allocating ECache.");
}
#endif

}  // namespace
