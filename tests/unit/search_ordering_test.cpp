#include <gtest/gtest.h>

#include <cstring>

#include "search/ordering.h"
#include "search_setup.h"

namespace {

int sq(const char* name) { return square_of(name[0] - 'a' + 1, name[1] - '0'); }

TEST(See, ExchangeValues) {
    struct Case {
        const char* fen;
        const char* from;
        const char* target;
        int value;
    } cases[] = {
        {"4k3/8/2p5/3r4/8/8/8/3RK3 w - -", "d1", "d5", 0},             // rook for rook
        {"3rk3/8/8/3q4/4P3/8/8/4K3 w - -", "e4", "d5", 800},           // pawn takes defended queen
        {"4k3/8/4p3/3p4/8/8/8/3QK3 w - -", "d1", "d5", -800},          // queen takes defended pawn
        {"8/8/4k3/3r4/8/8/3R4/3RK3 w - -", "d2", "d5", 500},           // the king may not recapture
        {"4k3/8/8/8/8/2r5/8/1N2K3 w - -", "b1", "c3", 500},            // undefended rook
        {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - -", "d2", "d5", 100},          // second rook behind the first
        {"3R4/7k/3r4/8/3n4/8/8/3RK3 w - -", "d1", "d4", -190},         // own rook behind an enemy rook
        {"4k3/8/5p2/4p3/8/2Q5/1B6/4K3 w - -", "c3", "e5", -700},       // bishop behind the queen
        {"8/8/4k3/3r4/8/8/8/3RK3 w - -", "d1", "d5", 0},               // the king recaptures
        {"4k3/8/8/3p4/4P3/8/8/4K3 b - -", "d5", "e4", 100},            // black captures
        {"4k3/8/8/3p4/4P3/3Q4/8/4K3 b - -", "d5", "e4", 0},
        // Which pieces are counted as attackers of the square.
        {"3rk3/8/2P5/3P4/8/8/8/4K3 b - -", "d8", "d5", 100},           // a white pawn above does not defend
        {"3rk3/8/8/3P4/2P5/8/8/4K3 b - -", "d8", "d5", -400},          // a white pawn below does
        {"4k3/8/8/3p4/4p3/8/8/3QK3 w - -", "d1", "d5", 100},           // a black pawn below does not defend
        {"4k3/8/5n2/3p4/8/8/8/3QK3 w - -", "d1", "d5", -800},          // knight defends
        {"4k3/8/8/q2p4/8/8/8/3QK3 w - -", "d1", "d5", -800},           // queen along the rank
        {"4k3/8/8/3p4/2P5/1b6/8/3QK3 w - -", "d1", "d5", 100},         // bishop blocked by a white pawn
        {"4k3/8/8/3p4/8/1r6/8/3QK3 w - -", "d1", "d5", 100},           // a rook on a diagonal does not defend
        {"4k3/8/4p3/q2p4/5N2/8/8/3RK3 w - -", "d1", "d5", -610},       // the pawn recaptures before the queen
    };
    for (const auto& c : cases) {
        setup(NORMAL, c.fen);
        int before[BOARD_SIZE];
        std::memcpy(before, board, sizeof before);
        EXPECT_EQ(see(white_to_move, sq(c.target), sq(c.from)), c.value) << c.fen;
        EXPECT_EQ(std::memcmp(before, board, sizeof before), 0) << "board restored: " << c.fen;
    }
}

TEST(Selection, PickerFollowsRepeatedSelection) {
    // Scores with many ties and used entries; both must hand out the same
    // sequence of indices.
    unsigned seed = 12345;
    for (int count : {0, 1, 2, 3, 4, 5, 17, 64, MAX_MOVES}) {
        int a[MAX_MOVES], b[MAX_MOVES];
        for (int i = 0; i < count; i++) {
            seed = seed * 1103515245u + 12345u;
            int r = static_cast<int>((seed >> 16) % 9);
            a[i] = b[i] = r == 0 ? USED_SCORE : r == 1 ? -800 : (r - 4) * 1000;
        }
        MovePicker picker(b, count);
        for (;;) {
            int x = select_next(a, count);
            int y = picker.next();
            ASSERT_EQ(x, y) << "count " << count;
            if (x < 0) break;
        }
    }
}

class Ordering : public ::testing::Test {
protected:
    void SetUp() override {
        fresh_tables();
        clear_search_state();
        quiet_search_settings();
    }
    int index_of(const Move* list, int count, const char* from, const char* target) {
        for (int i = 0; i < count; i++)
            if (list[i].from == sq(from) && list[i].target == sq(target)) return i;
        return -1;
    }
};

TEST_F(Ordering, CapturesKillersHistory) {
    // Qd1, Nc3 and the pawn e4 can each take the pawn d5, defended by e6.
    setup(NORMAL, "4k3/8/4p3/3p4/4P3/2N5/8/3QK3 w - -");
    ply = 3;
    iter_depth = 5;
    Move list[MAX_MOVES];
    gen_moves(list);
    const int n = num_moves;
    int qxd5 = index_of(list, n, "d1", "d5"), nxd5 = index_of(list, n, "c3", "d5"),
        exd5 = index_of(list, n, "e4", "d5");
    int k1 = index_of(list, n, "d1", "d3"), k2 = index_of(list, n, "d1", "g4"),
        k3 = index_of(list, n, "c3", "b5"), h = index_of(list, n, "e1", "f2");
    ASSERT_TRUE(qxd5 >= 0 && nxd5 >= 0 && exd5 >= 0 && k1 >= 0 && k2 >= 0 && k3 >= 0 && h >= 0);
    killer1[3] = list[k1];
    killer2[3] = list[k2];
    killer3[3] = list[k3];
    history_table[sq("e1")][sq("f2")] = 640;
    history_table[sq("d1")][sq("d3")] = 64;
    int scores[MAX_MOVES], exchange[MAX_MOVES];
    following_pv = 0;
    order_moves(list, scores, exchange, n, -1);
    EXPECT_EQ(exchange[qxd5], -700);
    EXPECT_EQ(scores[qxd5], -700) << "a losing capture ranks below quiet moves";
    EXPECT_EQ(exchange[nxd5], 100 - 310 + 100);
    EXPECT_EQ(scores[exd5], 50000 + 100);
    EXPECT_EQ(scores[k1], 10000 + 2);
    EXPECT_EQ(scores[k2], 5000);
    EXPECT_EQ(scores[k3], 2500);
    EXPECT_EQ(scores[h], 20);
    EXPECT_EQ(following_pv, 0);

    // The table move scores 1000000 plus its bonuses.
    order_moves(list, scores, exchange, n, k2);
    EXPECT_EQ(scores[k2], 1000000 + 5000);
    EXPECT_EQ(select_next(scores, n), k2);
    EXPECT_EQ(scores[k2], USED_SCORE);
    EXPECT_EQ(select_next(scores, n), exd5);
    // Past 32 iterations the history bonus is 0.
    iter_depth = 40;
    order_moves(list, scores, exchange, n, -1);
    EXPECT_EQ(scores[h], 0);
}

TEST_F(Ordering, CaptureOffsetBoundary) {
    // A capture worth exactly -50 keeps the offset, -51 does not (the
    // bishop's value is adjusted to get there).
    setup(NORMAL, "4k3/8/4p3/3n4/8/1B6/8/4K3 w - -");
    Move list[MAX_MOVES];
    gen_moves(list);
    int i = index_of(list, num_moves, "b3", "d5");
    ASSERT_GE(i, 0);
    int scores[MAX_MOVES], exchange[MAX_MOVES];
    for (int bishop : {360, 361}) {
        piece_value[WBISHOP] = bishop;
        ply = 2;
        following_pv = 0;
        order_moves(list, scores, exchange, num_moves, -1);
        int x = 310 - bishop;
        EXPECT_EQ(exchange[i], x);
        EXPECT_EQ(scores[i], x >= -50 ? x + 50000 : x);
    }
    set_piece_values(NORMAL);
}

TEST_F(Ordering, DeferredExchangesKeepTheOrder) {
    // Deferred exchanges must hand out the moves in the eager order, with
    // the same exchange value for every move handed out, whatever the table
    // move, killers and history.
    struct Case {
        Variant v;
        const char* fen;
    } cases[] = {
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"},
        {NORMAL, "4k3/8/4p3/3p4/4P3/2N5/8/3QK3 w - -"},
        {NORMAL, "2r2rk1/1bqnbppp/p2ppn2/1p6/3NP3/P1N1BP2/1PPQB1PP/2KR3R b - -"},
        {NORMAL, "3R4/7k/3r4/8/3n4/8/8/3RK3 w - -"},
        {SUICIDE, "1nb1kb1r/rp1pn2p/2p2p1p/4p3/2P5/1P1P4/4PPPP/1N2KBNR b - -"},
    };
    for (const Case& c : cases) {
        setup(c.v, c.fen);
        Move list[MAX_MOVES];
        gen_moves(list);
        const int n = num_moves;
        ASSERT_GT(n, 3) << c.fen;
        ply = 3;
        iter_depth = 3;
        killer1[3] = list[n / 2];
        for (int i = 0; i < n; i += 3) history_table[list[i].from][list[i].target] = 8 * i;
        for (int hash_move : {-1, 0, n - 1}) {
            int a[MAX_MOVES], xa[MAX_MOVES], b[MAX_MOVES], xb[MAX_MOVES];
            following_pv = 0;
            order_moves(list, a, xa, n, hash_move);
            following_pv = 0;
            order_moves_deferred(list, b, xb, n, hash_move);
            MovePicker picker(b, n, list, xb);
            for (;;) {
                const int x = select_next(a, n);
                const int y = picker.next();
                ASSERT_EQ(x, y) << c.fen << " hash move " << hash_move;
                if (x < 0) break;
                EXPECT_EQ(xa[x], xb[y]) << c.fen;
            }
        }
        std::memset(history_table, 0, sizeof history_table);
        killer1[3] = dummy_move;
    }
}

TEST_F(Ordering, PrincipalVariationAndRootNodeCounts) {
    setup(NORMAL, nullptr);
    Move list[MAX_MOVES];
    gen_moves(list);
    const int n = num_moves;
    int e4 = index_of(list, n, "e2", "e4"), d4 = index_of(list, n, "d2", "d4");
    pv_table[1][1] = list[e4];
    for (int i = 0; i < n; i++) root_move_nodes[i] = 100 * i + 50;
    ply = 1;
    iter_depth = 3;
    following_pv = 1;
    int scores[MAX_MOVES], exchange[MAX_MOVES];
    order_moves(list, scores, exchange, n, d4);
    EXPECT_EQ(following_pv, 1);
    EXPECT_EQ(scores[e4], 1000000);
    EXPECT_EQ(scores[d4], 1000000) << "the table move, without bonuses on the principal variation";
    EXPECT_EQ(select_next(scores, n), d4 < e4 ? d4 : e4) << "the earlier of equal scores";
    for (int i = 0; i < n; i++)
        if (i != e4 && i != d4) {
            EXPECT_EQ(scores[i], i);
        }
    node_count = 100L * 1000001;
    following_pv = 1;
    order_moves(list, scores, exchange, n, -1);
    EXPECT_EQ(scores[5], 0) << "node counts divided by 1000 late in a search";
    EXPECT_EQ(scores[19], 1);

    // Off the principal variation the flag drops.
    pv_table[1][1] = dummy_move;
    following_pv = 1;
    order_moves(list, scores, exchange, n, -1);
    EXPECT_EQ(following_pv, 0);
    node_count = 0;
}

}  // namespace
