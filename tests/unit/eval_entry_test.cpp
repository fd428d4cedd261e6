/*
 * Checks the entry layer of the evaluation: choosing the game phase, dispatching to a scoring
 * function, caching the result, allocating the cache and printing the score. Scoring functions
 * return white-relative values, while eval() returns the value for the side to move, hence the
 * negations when black is to move. The cache is keyed on hash and hold_hash only, so tests that
 * change phase or variant on the same position must call reset_ecache() first to get a fresh
 * score.
 */
#include <climits>
#include <cstdio>

#include "eval/normal.h"
#include "eval_fixture.h"

namespace {

using EvalEntry = EvalTest;

TEST_F(EvalEntry, PhaseBoundaries) {
    struct Case {
        const char* fen;
        // Castling codes as in the other evaluation tests: 0 none, 1 white short, 3 black short.
        int wc, bc;
        int expected;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 0, 0, OPENING},
        // Both castled, all pieces on the board.
        {"r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - -", 1, 3, MIDDLEGAME},
        // Only white castled, black king still on e8.
        {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQ1RK1 w - -", 1, 0, OPENING},
        // Twelve counted pieces, neither king at home, nobody castled.
        {"r1bq1b1r/ppppkppp/2n2n2/4p3/4P3/2N2N2/PPPPKPPP/R1BQ1B1R w - -", 0, 0, MIDDLEGAME},
        // Eleven counted pieces with both kings at home.
        {"r1bqkb2/pppppppp/8/8/8/8/PPPPPPPP/R1BQKB1R w - -", 0, 0, MIDDLEGAME},
        // Twelve with the white king at home only.
        {"r1bq1b1r/ppppkppp/2n5/8/8/8/PPPPPPPP/R1BQKB1R w - -", 0, 0, OPENING},
        {"8/8/3k4/8/8/2r5/4K3/7R w - -", 0, 0, ENDGAME},                 // KRKR: 4
        {"8/2n5/3k4/8/8/2r5/4KQ2/6BR w - -", 0, 0, MIDDLEGAME},          // 7
        {"8/8/3k4/8/8/2r5/4KQ2/6BR w - -", 0, 0, ENDGAME},               // 6
        {"8/8/8/8/8/8/8/8 w - -", 0, 0, ENDGAME},                        // empty
    };
    for (const Case& c : cases) {
        setup(NORMAL, c.fen, c.wc, c.bc);
        // An invalid phase first, so a value left by the previous case cannot satisfy the check.
        phase = -1;
        compute_phase();
        EXPECT_EQ(phase, c.expected) << c.fen;
    }
}

TEST_F(EvalEntry, DispatchesByVariantAndPhase) {
    // With black to move, each expected value is the negated white-relative score.
    setup(NORMAL, "4k3/8/8/P7/8/8/8/4K3 b - -");
    reset_ecache();
    phase = ENDGAME;
    EXPECT_EQ(eval(), -endgame_score());
    reset_ecache();
    phase = MIDDLEGAME;
    EXPECT_EQ(eval(), -middlegame_score());
    reset_ecache();
    phase = 7;  // anything else is the middlegame
    EXPECT_EQ(eval(), -middlegame_score());
    reset_ecache();
    phase = OPENING;
    EXPECT_EQ(eval(), -opening_score());
}

TEST_F(EvalEntry, CacheKeysOnBothHashes) {
    hash = 12345;
    hold_hash = 777;
    store_ecache(-42);
    int score = 0, hit = 0;
    // The counters keep running, so the test compares differences. By the check below there are
    // three probes (a match, a wrong hold_hash, an overwritten entry) and one hit.
    const long probes = ecache_probes, hits = ecache_hits;
    probe_ecache(&score, &hit);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(score, -42);
    hold_hash = 778;
    score = 5;
    hit = 0;
    probe_ecache(&score, &hit);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(score, 5);  // untouched on a miss
    hold_hash = 777;
    // The collision relies on the 1024 entries set by the fixture: 12345 and 13369 both leave
    // remainder 57.
    hash = 12345 + 1024;  // same slot, other position: overwrites
    store_ecache(9);
    hash = 12345;
    probe_ecache(&score, &hit);
    EXPECT_EQ(hit, 0);
    EXPECT_EQ(ecache_probes - probes, 3);
    EXPECT_EQ(ecache_hits - hits, 1);
    hash = 12345 + 1024;
    probe_ecache(&score, &hit);
    EXPECT_EQ(hit, 1);
    EXPECT_EQ(score, 9);
    reset_ecache();
    hit = 0;
    probe_ecache(&score, &hit);
    EXPECT_EQ(hit, 0);
}

// The cached white-relative score is reused for the other side to move and
// across phases, even where a fresh evaluation would differ.
TEST_F(EvalEntry, CachedScoreServesOtherSideAndOtherPhase) {
    setup(NORMAL, "4k3/8/8/P7/8/8/8/4K3 w - -");
    // Fixed keys, with white_to_move flipped directly afterwards, make the later calls find this
    // same entry.
    hash = 0x1234567u;
    hold_hash = 0;
    phase = ENDGAME;
    const int white_view = eval();
    EXPECT_EQ(white_view, 932);
    white_to_move = 0;  // fresh: 132 for white, the race is lost
    EXPECT_EQ(eval(), -932);
    phase = OPENING;
    EXPECT_EQ(eval(), -932);
    reset_ecache();
    EXPECT_EQ(eval(), -opening_score());
}

// The variant is not part of the key, so changing it needs a reset. Here crazyhouse gives -102
// with the engine black, while normal chess gives 0.
TEST_F(EvalEntry, VariantChangeWithResetEvaluatesAfresh) {
    setup(CRAZYHOUSE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    hash = 99;
    hold_hash = 0;
    const int zh = eval();
    EXPECT_EQ(zh, zh_score());
    variant = NORMAL;
    set_piece_values(NORMAL);
    phase = OPENING;
    EXPECT_EQ(eval(), zh);  // same keys: still the cached crazyhouse score
    reset_ecache();
    EXPECT_EQ(eval(), 0);
}

TEST_F(EvalEntry, CacheSizeBelowOneIsRaisedToOne) {
    for (int size : {0, -5, INT_MIN}) {
        ecache_size = size;
        testing::internal::CaptureStdout();
        alloc_ecache();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ecache_size, 1);
        EXPECT_NE(out.find("Allocated 1 eval cache entries, totalling 12 bytes."), std::string::npos) << out;
        setup(NORMAL, "4k3/8/8/P7/8/8/8/4K3 w - -");
        // The largest 32-bit hash must still map to the only slot; the second eval() repeats the
        // score with that entry filled.
        hash = 0xffffffffu;
        phase = ENDGAME;
        EXPECT_EQ(eval(), 932);
        EXPECT_EQ(eval(), 932);
    }
}

TEST_F(EvalEntry, AllocationReportsEntriesAndBytes) {
    // 200000 entries of 12 bytes make 2400000.
    ecache_size = 200000;
    testing::internal::CaptureStdout();
    alloc_ecache();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Allocated 200000 eval cache entries, totalling 2400000 bytes.\n");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(EvalEntry, AllocationFailureEndsTheProgram) {
    ecache_size = INT_MAX;  // 25 GB
    // The statement runs in a child process, so the exit does not end the test run.
    EXPECT_EXIT(
        {
            std::setvbuf(stdout, nullptr, _IONBF, 0);
            alloc_ecache();
        },
        testing::ExitedWithCode(1), "");
}
#endif

TEST_F(EvalEntry, EvalCommandPrintsPhaseScore) {
    setup(NORMAL, "4k3/8/8/P7/8/8/8/4K3 w - -");
    hash = 4242;
    // A deliberately wrong phase: the command must recompute it, leaving ENDGAME behind and
    // printing 132 + 800 for the won race.
    phase = OPENING;
    testing::internal::CaptureStdout();
    eval_command();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Eval: 932\n");
    EXPECT_EQ(phase, ENDGAME);
}

}  // namespace
