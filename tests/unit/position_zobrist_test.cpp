/*
 * Checks the incremental position keys and the repetition test built on them. The first tests pin
 * the random generator, the key table and a few reference keys to fixed values. The draw tests
 * play moves, store each resulting key in hash_history and ask is_draw about the current position.
 * The last test compares the key hash_after predicts with the one make_move leaves. All of them
 * work on global position state, so each sets up its own position or key table first.
 */
#include <gtest/gtest.h>

#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "position_setup.h"

namespace {

TEST(Zobrist, GeneratorAndKeyTable) {
    seed_mt(31657u);
    EXPECT_EQ(random_mt(), 0xa192744bu);
    EXPECT_EQ(random_mt(), 0xb2dc090fu);
    EXPECT_EQ(random_mt(), 0x73fc1cc2u);
    // Three words have been drawn by now, yet the table must begin with the first one again, so
    // init_zobrist has to reseed the generator itself.
    init_zobrist();
    EXPECT_EQ(zobrist[0][0], 0xa192744bu);
    EXPECT_EQ(zobrist[0][1], 0xb2dc090fu);
    EXPECT_EQ(zobrist[0][2], 0x73fc1cc2u);
    EXPECT_EQ(hash, HASH_START);
    // Past the first 624 words the state is regenerated in place.
    seed_mt(31657u);
    uint32_t last = 0;
    // One word is drawn per table entry, row by row, so the last draw must equal the last entry of
    // the last row.
    for (int i = 0; i < PIECE_CODES * BOARD_SIZE; i++) last = random_mt();
    EXPECT_EQ(last, zobrist[PIECE_CODES - 1][BOARD_SIZE - 1]);
}

TEST(Zobrist, ReferenceKeys) {
    setup(NORMAL, nullptr);
    EXPECT_EQ(hash, 0x92b5e2e5u);
    EXPECT_EQ(hold_hash, HOLD_HASH_START);
    Move list[MAX_MOVES];
    gen_moves(list);
    // The index 13 depends on the order in which gen_moves lists the moves; a change to that order
    // breaks this test without any key being wrong.
    make_move(list, 13);  // e2e4
    EXPECT_EQ(hash, 0x7ca61ff8u);
    unmake_move(list, 13);
    // The side to move is not part of the key.
    read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -");
    EXPECT_EQ(hash, 0x92b5e2e5u);
    setup(CRAZYHOUSE, "8/8/8/8/8/8/8/8 w - -", "[P] []");
    EXPECT_EQ(hold_hash, 0x6ab40ce2u);
}

// Plays moves given as from/to squares at the game level, keeping the key
// history as the game loop does.
void play_game_move(int from, int to) {
    Move list[MAX_MOVES];
    captures = 0;
    gen_moves(list);
    for (int i = 0; i < num_moves; i++)
        if (list[i].from == from && list[i].target == to) {
            make_move(list, i);
            // Game moves are counted by game_ply, so the search depth goes back to 0 before the
            // next one.
            ply = 0;
            game_ply++;
            hash_history[game_ply] = hash;
            return;
        }
    ADD_FAILURE() << "no such move";
}

TEST(IsDraw, RepetitionInTheSearchLine) {
    setup(NORMAL, nullptr);
    const int route[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
    // Each ply keeps its own list, because unmake_move needs the same list and index again when
    // the line is taken back in reverse.
    static Move lists[4][MAX_MOVES];
    int chosen[4];
    ply = 1;  // search root
    hash_history[game_ply] = hash;
    for (int k = 0; k < 4; k++) {
        captures = 0;
        gen_moves(lists[k]);
        for (int i = 0; i < num_moves; i++)
            if (lists[k][i].from == route[k][0] && lists[k][i].target == route[k][1]) chosen[k] = i;
        make_move(lists[k], chosen[k]);
        // The root has ply 1 and sits in slot game_ply, hence the minus one: with game_ply 0, the
        // first move's key goes to slot 1 and the fourth to slot 4.
        hash_history[game_ply + ply - 1] = hash;
        EXPECT_EQ(is_draw(), k == 3 ? 1 : 0) << k;
    }
    EXPECT_EQ(fifty, 4);
    for (int k = 3; k >= 0; k--) unmake_move(lists[k], chosen[k]);
}

// One round trip brings the starting position up twice, which is no draw at game level; two rounds
// bring it up a third time, in slots 0, 4 and 8.
TEST(IsDraw, ThreefoldForGamePositions) {
    const int route[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
    for (int rounds = 1; rounds <= 2; rounds++) {
        setup(NORMAL, nullptr);
        for (int r = 0; r < rounds; r++)
            for (const auto& m : route) play_game_move(m[0], m[1]);
        ply = 1;  // the root of a new search
        EXPECT_EQ(is_draw(), rounds == 2 ? 1 : 0) << rounds;
        ply = 0;
    }
}

TEST(IsDraw, NothingBeforeFourQuietPlies) {
    setup(NORMAL, nullptr);
    const int route[4][2] = {{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}};
    for (const auto& m : route) play_game_move(m[0], m[1]);
    for (int f = 0; f < 4; f++) {
        // Only the counter is overwritten; the history still holds the starting key in slots 0 and
        // 4.
        fifty = f;
        ply = 1;
        EXPECT_EQ(is_draw(), 0) << f;
    }
    ply = 0;
}

}  // namespace

// hash_after predicts the key make_move leaves, for every generated move:
// castling (rook included), en passant, promotions with and without a
// capture, drops, and suicide's king captures and promotions.
TEST(Zobrist, HashAfterMatchesMakeMove) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    };
    const Case cases[] = {
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", nullptr},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", nullptr},
        {NORMAL, "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1", nullptr},
        {NORMAL, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", nullptr},
        {NORMAL, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1", nullptr},
        {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[NBRQP] [nbrqp]"},
        {CRAZYHOUSE, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R b KQkq - 4 5", "[NBRQP] [nbrqp]"},
        {SUICIDE, "8/1P6/8/8/8/8/5p2/4K1k1 w - - 0 1", nullptr},
        {SUICIDE, "8/1P6/8/8/8/8/5p2/4K1k1 b - - 0 1", nullptr},
    };
    for (const Case& c : cases) {
        setup(c.v, c.fen, c.hands);
        Move list[MAX_MOVES];
        captures = 0;
        gen_moves(list);
        ASSERT_GT(num_moves, 0) << c.fen;
        // num_moves is a global, so the loop bound is copied before any move is made.
        const int n = num_moves;
        for (int i = 0; i < n; i++) {
            // The prediction has to be taken before make_move, while the position is still the one
            // the move was generated for.
            const uint32_t predicted = hash_after(list[i]);
            make_move(list, i);
            EXPECT_EQ(predicted, hash) << c.fen << " move " << i << " " << list[i].from << "-" << list[i].target;
            unmake_move(list, i);
        }
    }
}
