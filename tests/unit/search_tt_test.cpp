/*
 * Checks how search results are stored in and read back from the hash tables: the pair tt_deep and
 * tt_always, and the separate qtt for quiescence results. The fixture puts two bare kings on the
 * board and starts each test with zeroed tables, so stores and probes meet in the slot of the
 * current global hash. Tests store a result, then look at the raw slot or probe for it. The window
 * passed to a store decides the bound type: a score at or below alpha gives UPPER, at or above
 * beta gives LOWER, between them EXACT.
 */
#include <gtest/gtest.h>

#include "search_setup.h"

namespace {

// The counters are zeroed last in SetUp, because some tests compare them with exact totals.
// TearDown puts back pondering and ply, globals that tests here change.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        setup(NORMAL, "4k3/8/8/8/8/8/8/4K3 w - - 0 1");
        fresh_tables();
        pondering = 0;
        tt_stores = tt_probes = tt_hits = 0;
    }
    void TearDown() override {
        pondering = 0;
        ply = 0;
    }
    // Slot and key depend on hash alone. Side to move and holdings do not shift the slot, so these
    // accessors still find an entry after a test flips either.
    static const TTEntry& deep() { return tt_deep[hash % static_cast<unsigned>(tt_size)]; }
    static const TTEntry& always() { return tt_always[hash % static_cast<unsigned>(tt_size)]; }
    // The bound type sits in bits 2 and 3 of flags.
    static int type_of(const TTEntry& e) { return static_cast<int>((e.flags >> 2) & 3u); }
    // Probe with a full window; returns the result, score and move through out.
    static int probe(int depth, int* score, int* move, int* threat = nullptr, int beta = MATE) {
        // The odd start values 12345 and -7 show whether the probe wrote its outputs: a shallow
        // hit leaves the score at 12345, a miss leaves the move at -7.
        int t = 0, null_ok = 1;
        *score = 12345;
        *move = -7;
        int r = probe_tt(score, -MATE, beta, move, &t, &null_ok, depth);
        if (threat) *threat = t;
        return r;
    }
};

TEST_F(Tables, AllocatedZeroedAndSizedAtLeastOne) {
    store_tt(50, 0, 100, 3, 0, 4);
    store_qtt(50, 0, 100, 3);
    fresh_tables();
    for (int i = 0; i < tt_size; i++) {
        ASSERT_EQ(tt_deep[i].key | tt_always[i].key | qtt[i].key, 0u);
        ASSERT_EQ(tt_deep[i].depth | tt_always[i].depth, 0);
    }
    // Sizes below one are raised to one, which keeps the modulo in the slot lookup from dividing
    // by zero. With a single slot each key lands in slot 0, and storing and probing must still
    // work.
    for (int size : {0, -5}) {
        testing::internal::CaptureStdout();
        tt_size = size;
        alloc_tt();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(tt_size, 1);
        EXPECT_EQ(out,
                  "Allocated 2*1 hash entries, totalling 40 bytes.\n"
                  "Allocated 1 quiescenthash entries, totalling 20 bytes.\n");
        int score, move;
        store_tt(50, 0, 100, 3, 0, 4);
        EXPECT_EQ(probe(4, &score, &move), EXACT);
        store_qtt(20, 0, 100, 2);
        EXPECT_EQ(probe_qtt(&score, &move), EXACT);
    }
}

TEST_F(Tables, SlotIsKeyModuloSize) {
    // Keys from 0x80000000 up would turn negative in signed arithmetic. 0x80000000 modulo 1000
    // must be 648, not -648, which would index before the table.
    const unsigned keys[] = {0u, 1u, 299999u, 300000u, 0x92b5e2e5u, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    for (int size : {1, 2, 3, 1000, 65536, 300000, 1000003}) {
        testing::internal::CaptureStdout();
        tt_size = size;
        alloc_tt();
        testing::internal::GetCapturedStdout();
        for (unsigned k : keys) EXPECT_EQ(tt_slot_of(k), k % static_cast<unsigned>(size)) << size << " " << k;
    }
}

TEST_F(Tables, AllocationMessages) {
    testing::internal::CaptureStdout();
    // At 20 bytes an entry, the pair takes 2 * 300000 * 20 = 12000000 bytes and qtt half of that.
    tt_size = 300000;
    alloc_tt();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Allocated 2*300000 hash entries, totalling 12000000 bytes.\n"
              "Allocated 300000 quiescenthash entries, totalling 6000000 bytes.\n");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(TablesDeath, OutOfMemoryEndsWithStatusOne) {
    // The threadsafe style runs the statement in a freshly started process, so the huge tt_size is
    // not left behind in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tt_size = 2147483647;  // 43 GB per table
            alloc_tt();
        },
        ::testing::ExitedWithCode(1), "");
}
#endif

// An exact mate score is stored as distance from the node and turned back into distance from the
// root at the probing ply. Stored at ply 7, MATE - 10 becomes MATE - 3; read at ply 3 it is MATE -
// 6. Scores for being mated shift the other way.
TEST_F(Tables, MateScoresRelativeToPly) {
    int score, move;
    ply = 7;
    store_tt(MATE - 10, -MATE, MATE, 3, 0, 5);
    EXPECT_EQ(deep().score, MATE - 3);
    ply = 3;
    EXPECT_EQ(probe(5, &score, &move), EXACT);
    EXPECT_EQ(score, MATE - 6);
    EXPECT_EQ(move, 3);

    ply = 7;
    store_tt(10 - MATE, -MATE, MATE, 3, 0, 6);
    EXPECT_EQ(deep().score, 3 - MATE);
    ply = 4;
    probe(6, &score, &move);
    EXPECT_EQ(score, 7 - MATE);
}

// A mate score that is merely a bound is cut to MATE_BOUND or -MATE_BOUND and gets no ply shift:
// stored at ply 9 and read at ply 2, it is the same number.
TEST_F(Tables, MateBoundsClamped) {
    struct Case {
        int score, alpha, beta, stored, type;
    } cases[] = {
        {10 - MATE, 0, 100, -MATE_BOUND, UPPER},
        {MATE - 10, 0, 100, MATE_BOUND, LOWER},
        {-MATE_BOUND, 0, 100, -MATE_BOUND, UPPER},
        {-MATE_BOUND - 1, 0, 100, -MATE_BOUND, UPPER},
        {50, 0, 100, 50, EXACT},
        {0, 0, 100, 0, UPPER},
        {100, 0, 100, 100, LOWER},
    };
    int depth = 1;
    for (const auto& c : cases) {
        ply = 9;
        store_tt(c.score, c.alpha, c.beta, 1, 0, depth);
        EXPECT_EQ(deep().score, c.stored) << c.score;
        EXPECT_EQ(type_of(deep()), c.type) << c.score;
        int score, move;
        ply = 2;
        EXPECT_EQ(probe(depth, &score, &move), c.type);
        EXPECT_EQ(score, c.stored) << "bounds come back unchanged";
        depth++;  // each store goes to tt_deep
    }
}

TEST_F(Tables, ReplacementBetweenDeepAndAlways) {
    // existing tt_deep entry (depth 5, given type) against a new result
    struct Case {
        // 50 makes the old entry EXACT, 0 makes it UPPER and 100 makes it LOWER.
        int old_score;  // window 0..100 gives the old type
        int new_score, new_depth;
        bool to_deep;
    } cases[] = {
        {50, 100, 5, false},  // EXACT kept over a new LOWER
        {50, 0, 5, false},    // EXACT kept over a new UPPER
        {50, 60, 5, true},    // new EXACT replaces
        {0, 100, 5, true},    // LOWER replaces UPPER
        {0, 0, 5, false},     // UPPER never replaces
        {100, 100, 5, false}, // LOWER kept over LOWER
        {100, 50, 5, true},
        {50, 0, 6, true},     // deeper result always goes to tt_deep
        {50, 50, 4, false},   // shallower never
    };
    for (const auto& c : cases) {
        fresh_tables();
        store_tt(c.old_score, 0, 100, 1, 0, 5);
        store_tt(c.new_score, 0, 100, 2, 0, c.new_depth);
        EXPECT_EQ(deep().move, c.to_deep ? 2 : 1) << c.old_score << " " << c.new_score << " " << c.new_depth;
        // Move 0 here means the slot is still zeroed: an entry replaced in tt_deep is dropped, not
        // moved to tt_always.
        EXPECT_EQ(always().move, c.to_deep ? 0 : 2);
        int score, move;
        probe(0, &score, &move);
        EXPECT_EQ(move, c.to_deep ? 2 : 1) << "the probe reads tt_deep first";
    }
}

TEST_F(Tables, PonderingNeverWritesDeep) {
    // tt_deep is empty and depth 9 would normally go there, yet the result lands in tt_always,
    // where the probe finds it after tt_deep fails to match.
    pondering = 1;
    store_tt(50, 0, 100, 4, 0, 9);
    EXPECT_EQ(deep().key, 0u);
    EXPECT_EQ(always().key, hash);
    int score, move;
    EXPECT_EQ(probe(9, &score, &move), EXACT);
    EXPECT_EQ(move, 4);
}

// An entry with the threat flag counts as one ply shallower. Stored at depth 5, it satisfies a
// probe at depth 4 but not at 5.
TEST_F(Tables, DepthAndThreat) {
    struct Case {
        int threat, probe_depth, result;
    } cases[] = {
        {0, 6, TT_SHALLOW}, {0, 5, LOWER}, {0, 4, LOWER},
        {1, 5, TT_SHALLOW}, {1, 4, LOWER}, {1, 3, LOWER},
    };
    for (const auto& c : cases) {
        fresh_tables();
        store_tt(300, 0, 100, 7, c.threat, 5);
        int score, move, threat;
        EXPECT_EQ(probe(c.probe_depth, &score, &move, &threat), c.result) << c.threat << " " << c.probe_depth;
        EXPECT_EQ(move, 7) << "the move is delivered in every case";
        EXPECT_EQ(threat, c.threat);
        if (c.result != TT_SHALLOW) EXPECT_EQ(score, 300);
        else EXPECT_EQ(score, 12345) << "a shallow entry delivers no score";
    }
}

TEST_F(Tables, NullMoveAdvice) {
    // An upper bound at least depth - 3 deep below beta forbids the null move.
    struct Case {
        // With depth 5 stored, a probe at 8 needs 8 - 3 = 5 and takes the advice, while one at 9
        // needs 6. The bound -40 must lie strictly below beta, so beta -40 still allows the null
        // move.
        int stored_depth, probe_depth, beta, null_ok;
    } cases[] = {
        {5, 8, 100, 0}, {5, 9, 100, 1}, {5, 8, -50, 1}, {5, 8, -40, 1},
    };
    for (const auto& c : cases) {
        fresh_tables();
        store_tt(-40, 0, 100, 1, 0, c.stored_depth);  // upper bound -40
        // Starting null_ok at 7 proves that the probe writes it both ways. A miss also sets it to
        // 1, although it leaves score and move alone.
        int score = 0, move = 0, threat = 0, null_ok = 7;
        probe_tt(&score, -MATE, c.beta, &move, &threat, &null_ok, c.probe_depth);
        EXPECT_EQ(null_ok, c.null_ok) << c.probe_depth << " " << c.beta;
    }
    int score = 0, move = 0, threat = 0, null_ok = 7;
    fresh_tables();
    EXPECT_EQ(probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 1), TT_MISS);
    EXPECT_EQ(null_ok, 1);
}

TEST_F(Tables, SideToMoveAndHoldingsSeparatePositions) {
    store_tt(50, 0, 100, 3, 0, 4);
    store_qtt(50, 0, 100, 3);
    int score, move;
    // hash stays the same, so the probe reaches the filled slot and must reject it by the stored
    // side.
    white_to_move = 0;
    EXPECT_EQ(probe(4, &score, &move), TT_MISS);
    EXPECT_EQ(move, -7) << "a miss leaves the outputs alone";
    EXPECT_EQ(probe_qtt(&score, &move), TT_MISS);
    white_to_move = 1;
    hold_hash ^= 1;
    EXPECT_EQ(probe(4, &score, &move), TT_MISS);
    hold_hash ^= 1;
    EXPECT_EQ(probe(4, &score, &move), EXACT);
    // The three main probes and the one of qtt share a counter, and just the last probe hits.
    EXPECT_EQ(tt_probes, 4);
    EXPECT_EQ(tt_hits, 1);
}

TEST_F(Tables, QuiescenceTableKeepsScoresAsGiven) {
    struct Case {
        int score, type;
    } cases[] = {{-MATE + 3, UPPER}, {MATE - 3, LOWER}, {0, UPPER}, {100, LOWER}, {40, EXACT}};
    // A nonzero ply would expose any mate adjustment. Unlike the main tables, qtt returns -MATE +
    // 3 unshifted and unclamped, even as a bound. Each store overwrites the one before in the same
    // slot.
    ply = 5;
    for (const auto& c : cases) {
        store_qtt(c.score, 0, 100, 9);
        int score = 0, move = 0;
        EXPECT_EQ(probe_qtt(&score, &move), c.type);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(move, 9);
    }
    EXPECT_EQ(tt_stores, 5);
    int score, move;
    EXPECT_EQ(probe(0, &score, &move), TT_MISS) << "qtt is apart from the main tables";
}

TEST_F(Tables, LearnedPositionsGoToAlways) {
    for (Variant v : {NORMAL, SUICIDE, LOSERS, CRAZYHOUSE}) {
        fresh_tables();
        variant = v;
        // The arguments after the score are the key, holdings key, side bit, move and depth. The
        // entry bypasses tt_stores and tt_deep.
        store_tt_learned(77, hash, hold_hash, 1, 12, 6);
        EXPECT_EQ(tt_stores, 0);
        EXPECT_EQ(deep().key, 0u);
        int score, move;
        EXPECT_EQ(probe(6, &score, &move), TT_MISS) << "side bit 1 is black to move";
        white_to_move = 0;
        // In SUICIDE and LOSERS a learned score comes back as an upper bound, in the other two
        // variants as exact.
        int expected = (v == SUICIDE || v == LOSERS) ? UPPER : EXACT;
        EXPECT_EQ(probe(6, &score, &move), expected);
        EXPECT_EQ(score, 77);
        EXPECT_EQ(move, 12);
        white_to_move = 1;
    }
    variant = NORMAL;
}

TEST_F(Tables, ClearingDeepOnlyOrBoth) {
    pondering = 0;
    store_tt(50, 0, 100, 1, 0, 5);
    // Depth 4 loses to the depth 5 entry, so each main table holds one result and the two clears
    // can be told apart.
    store_tt(50, 0, 100, 2, 0, 4);  // shallower: tt_always
    store_qtt(50, 0, 100, 3);
    clear_tt_deep();
    EXPECT_EQ(deep().key, 0u);
    EXPECT_EQ(always().move, 2);
    clear_tt();
    EXPECT_EQ(always().key, 0u);
    int score, move;
    EXPECT_EQ(probe_qtt(&score, &move), EXACT) << "qtt is never cleared";
}

TEST_F(Tables, DepthByteAndMoveFieldLimits) {
    // Depth 200 is stored as 127, and move -1 reads back as NO_MOVE.
    store_tt(50, 0, 100, -1, 0, 200);
    EXPECT_EQ(deep().depth, 127);
    EXPECT_EQ(deep().move, NO_MOVE);
    int score, move;
    EXPECT_EQ(probe(127, &score, &move), EXACT);
    EXPECT_EQ(probe(128, &score, &move), TT_SHALLOW) << "a clamped depth never claims more";
    store_tt(50, 0, 100, 511, 0, 201);
    EXPECT_EQ(deep().move, 511);
}

}  // namespace
