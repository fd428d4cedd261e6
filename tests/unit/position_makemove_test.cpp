/*
 * Makes and takes back moves in several rule sets and checks that the position comes back
 * unchanged. Snapshots of the global state from before and after are compared, and in between the
 * incremental hash keys are checked against keys computed from the board and the hands. Moves have
 * to be taken back in reverse order, each with the list and index it was made with, so a list must
 * outlive its standing moves. Other parts check hands, material, counters, piece numbers and the
 * legality test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/zobrist.h"
#include "position_setup.h"
#include "snapshot.h"

namespace {

// Keys recomputed from scratch, to check the incremental ones.
uint32_t fresh_board_key() {
    // Only piece placement goes into this key. Side to move, castling rights and the en-passant
    // square do not, so two positions that differ only in these share a key. XOR makes the scan
    // order irrelevant.
    uint32_t h = HASH_START;
    for (int s = 0; s < BOARD_SIZE; s++)
        if (board[s] != FRAME && board[s] != EMPTY) h ^= zobrist[board[s]][s];
    return h;
}

uint32_t fresh_hold_key() {
    // The k-th copy of a piece adds its own key: two white pawns give zobrist[WPAWN][1] ^
    // zobrist[WPAWN][2], and an empty hand leaves the start value.
    uint32_t h = HOLD_HASH_START;
    for (int c = 0; c < 2; c++)
        for (int p = 1; p <= 12; p++)
            for (int k = 1; k <= holding[c][p]; k++) h ^= zobrist[p][k];
    return h;
}

// Makes and unmakes every generated move, checking the state in between
// and afterwards; returns the number of moves tried.
int check_all_moves(const char* where) {
    Move list[MAX_MOVES];
    // gen_moves can leave captures at 1 in suicide when a capture exists. It is cleared here so
    // that the full list is asked for.
    captures = 0;
    gen_moves(list);
    const int n = num_moves;
    // Taken after gen_moves, so globals changed by generation belong to the baseline and only make
    // and unmake are judged.
    const PositionSnapshot before = PositionSnapshot::take();
    // Legality is not asked: moves that leave the own king attacked are made as well and must
    // restore just as exactly.
    for (int i = 0; i < n; i++) {
        make_move(list, i);
        EXPECT_EQ(check_board(0), 1) << where << " " << move_name(list[i]);
        EXPECT_EQ(hash, fresh_board_key()) << where << " " << move_name(list[i]);
        if (variant == CRAZYHOUSE) {
            EXPECT_EQ(hold_hash, fresh_hold_key()) << where << " " << move_name(list[i]);
        }
        unmake_move(list, i);
        EXPECT_EQ(before.diff(PositionSnapshot::take()), "") << where << " " << move_name(list[i]);
    }
    return n;
}

TEST(MakeMove, EveryMoveRestoresHandMadePositions) {
    struct Case {
        Variant v;
        int as_giveaway;
        const char* fen;
        const char* hands;
    } cases[] = {
        // Castling both ways for both sides, promotions with and without capture.
        {NORMAL, 0, "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq -", nullptr},
        {NORMAL, 0, "r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R b KQkq -", nullptr},
        // En passant both ways.
        {NORMAL, 0, "4k3/8/8/3pP3/8/8/8/4K3 w - d6", nullptr},
        {NORMAL, 0, "4k3/8/8/8/3pP3/8/8/4K3 b - e3", nullptr},
        {LOSERS, 0, "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6", nullptr},
        // King promotion and castling under "giveaway".
        {SUICIDE, 1, "r3k2r/1P6/8/8/8/8/6p1/R3K2R w KQkq -", nullptr},
        {SUICIDE, 1, "r3k2r/8/8/8/8/8/6p1/R3K2R b KQkq -", nullptr},
        {SUICIDE, 0, "8/P7/8/8/8/8/8/8 w - -", nullptr},
        // Drops, captures into the hand, en passant into the hand.
        {CRAZYHOUSE, 0, "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6", "[QRBNP] [qrbnp]"},
        {CRAZYHOUSE, 0, "r3k2r/1P6/8/8/3pP3/8/6p1/R3K2R b KQkq e3", "[PP] [NN]"},
        {BUGHOUSE, 0, "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6", "[QP] [b]"},
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands, c.as_giveaway);
        std::string where = std::string(c.fen) + " variant " + std::to_string(c.v);
        EXPECT_GT(check_all_moves(where.c_str()), 0) << where;
    }
}

TEST(MakeMove, CapturingPromotedPiecesInCrazyhouse) {
    // b7xa8=Q, then the black knight takes the new queen.
    setup(CRAZYHOUSE, "r3k3/1P6/1n6/8/8/8/8/4K3 w - -");
    Move list[MAX_MOVES], reply[MAX_MOVES];
    gen_moves(list);
    int promo = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].target == A8 && list[i].promoted == WQUEEN) promo = i;
    ASSERT_GE(promo, 0);
    const PositionSnapshot start = PositionSnapshot::take();
    make_move(list, promo);
    EXPECT_EQ(holding[0][WROOK], 1);  // the captured rook changed colour
    // The flag belongs to the piece number that squares gives for a8, not to the square, so it has
    // to be read through squares.
    EXPECT_EQ(is_promoted[squares[A8]], 1);
    gen_moves(reply);
    int take = -1;
    for (int i = 0; i < num_moves; i++)
        if (reply[i].from == B6 && reply[i].target == A8) take = i;
    ASSERT_GE(take, 0);
    const PositionSnapshot mid = PositionSnapshot::take();
    make_move(reply, take);
    EXPECT_EQ(holding[1][BPAWN], 1);  // a promoted queen goes to the hand as a pawn
    EXPECT_EQ(holding[1][BQUEEN], 0);
    EXPECT_EQ(hold_hash, fresh_hold_key());
    unmake_move(reply, take);
    EXPECT_EQ(mid.diff(PositionSnapshot::take()), "");
    unmake_move(list, promo);
    EXPECT_EQ(start.diff(PositionSnapshot::take()), "");

    // An ordinary queen captured goes to the hand as a queen.
    setup(CRAZYHOUSE, "Q3k3/8/1n6/8/8/8/8/4K3 b - -");
    gen_moves(reply);
    for (int i = 0; i < num_moves; i++)
        if (reply[i].from == B6 && reply[i].target == A8) take = i;
    int material_before = material;
    make_move(reply, take);
    EXPECT_EQ(holding[1][BQUEEN], 1);
    // The queen is worth 450. White loses it from the board and Black gains it in hand, where it
    // counts as -450, so material falls by 900.
    EXPECT_EQ(material, material_before - 2 * 450);
    unmake_move(reply, take);
}

TEST(MakeMove, BughouseCaptureLeavesTheHandAlone) {
    setup(BUGHOUSE, "4k3/8/8/3p4/4P3/8/8/4K3 w - -");
    Move list[MAX_MOVES];
    gen_moves(list);
    int take = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].target == D5) take = i;
    ASSERT_GE(take, 0);
    const uint32_t hh = hold_hash;
    make_move(list, take);
    EXPECT_EQ(hold_hash, hh);
    EXPECT_EQ(holding[0][WPAWN], 0);
    // The pawns balance at first. Taking d5 removes -100 from the board and credits 100 to White's
    // hand sum, so material goes from 0 to 200 although the hand itself stays empty.
    EXPECT_EQ(material, 200);
    EXPECT_EQ(white_hand_material, 100);
    unmake_move(list, take);
    EXPECT_EQ(material, 0);
    EXPECT_EQ(white_hand_material, 0);
}

TEST(MakeMove, CountersAndNumbering) {
    // A double step sets the en-passant square even with no pawn to take.
    setup(NORMAL, nullptr);
    Move list[MAX_MOVES];
    gen_moves(list);
    // Index 13 relies on the generation order from the start position: four knight moves at 0 to
    // 3, then two moves per pawn from the a-file on, which puts e2e3 at 12 and e2e4 at 13.
    make_move(list, 13);  // e2e4
    EXPECT_EQ(ep_square, E3);
    EXPECT_EQ(fifty, 0);
    // A fixed number rather than a recomputed key, so it also notices a change in the zobrist
    // tables, which would alter both sides of the other comparisons alike.
    EXPECT_EQ(hash, 0x7ca61ff8u);
    unmake_move(list, 13);

    // En passant resets fifty and removes the pawn from its own square.
    setup(NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    fifty = 7;
    gen_moves(list);
    int ep = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].ep) ep = i;
    ASSERT_GE(ep, 0);
    make_move(list, ep);
    EXPECT_EQ(fifty, 0);
    EXPECT_EQ(board[D5], EMPTY);
    EXPECT_EQ(board[D6], WPAWN);
    EXPECT_EQ(num_pieces, 3);
    unmake_move(list, ep);
    EXPECT_EQ(fifty, 7);

    // A drop counts as a quiet move and takes the lowest free number.
    setup(CRAZYHOUSE, "4k3/8/8/3p4/4P3/8/8/4K3 w - -", "[N] []");
    gen_moves(list);
    int take = -1;
    for (int i = 0; i < num_moves; i++)
        if (list[i].target == D5) take = i;
    // Read before the capture, because afterwards d5 holds the number of the white pawn that took.
    const int freed = squares[D5];
    make_move(list, take);
    Move reply[MAX_MOVES];
    gen_moves(reply);
    make_move(reply, 0);  // a black king step; fifty 1
    Move drops[MAX_MOVES];
    gen_moves(drops);
    int drop = -1;
    for (int i = 0; i < num_moves; i++)
        if (drops[i].from == 0 && drops[i].promoted == WKNIGHT && drop < 0) drop = i;
    ASSERT_GE(drop, 0);
    make_move(drops, drop);
    EXPECT_EQ(fifty, 2);
    EXPECT_EQ(squares[drops[drop].target], freed);
    EXPECT_EQ(is_promoted[freed], 0);
    unmake_move(drops, drop);
    unmake_move(reply, 0);
    unmake_move(list, take);
}

// Is the move from-to (a promotion to promo, if given) accepted.
int accepted(const char* fen, int from, int to, Variant v = NORMAL, int promo = 0) {
    setup(v, fen);
    Move list[MAX_MOVES];
    gen_moves(list);
    // Must be read before the move, since check_legal is told whether the mover started in check.
    // make_move passes the turn, after which in_check would speak for the opponent.
    const int check = in_check();
    for (int i = 0; i < num_moves; i++) {
        if (list[i].from != from || list[i].target != to || list[i].promoted != promo) continue;
        make_move(list, i);
        int ok = check_legal(list, i, check);
        unmake_move(list, i);
        return ok;
    }
    ADD_FAILURE() << "move not generated in " << fen;
    return -1;
}

TEST(CheckLegal, Cases) {
    // The castling rows test the squares the king touches. Going e1 to c1 these are e1, d1 and c1,
    // so an attack on d1 rejects the move while one on b1, which only the rook crosses, does not.
    // In the last en-passant row d5 and e5 empty at once, and the h5 rook reaches the king on b5.
    struct Case {
        const char* fen;
        int from, to;
        int legal;
        const char* what;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", E1, G1, 1, "short castling"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", E1, C1, 1, "long castling"},
        {"r3k2r/8/8/8/4r3/8/8/R3K2R w KQkq -", E1, G1, 0, "castling out of check"},
        {"r3k2r/8/8/8/5r2/8/8/R3K2R w KQkq -", E1, G1, 0, "castling through f1"},
        {"r3k2r/8/8/8/6r1/8/8/R3K2R w KQkq -", E1, G1, 0, "castling into check"},
        {"r3k2r/8/8/8/3r4/8/8/R3K2R w KQkq -", E1, C1, 0, "castling through d1"},
        {"r3k2r/8/8/8/1r6/8/8/R3K2R w KQkq -", E1, C1, 1, "long castling with b1 attacked"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", E8, C8, 1, "black long castling"},
        {"r3k2r/8/8/8/8/8/5R2/R3K2R b KQkq -", E8, G8, 0, "black castling through f8"},
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - -", E2, C3, 0, "pinned knight"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - -", E2, E5, 1, "pinned rook along the pin"},
        {"4k3/4r3/8/8/8/8/4R3/4K3 w - -", E2, D2, 0, "pinned rook leaving the pin"},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", E1, F1, 0, "king stepping along the attacker's line"},
        {"4k3/8/8/8/8/8/8/r3K3 w - -", E1, E2, 1, "king stepping off the line"},
        {"4k3/8/8/8/8/8/5b2/4K3 w - -", E1, F2, 1, "king capturing"},
        {"4k3/8/8/1b6/8/8/4P3/5K2 w - -", E2, E3, 0, "pawn pinned on a diagonal"},
        {"4k3/8/8/8/1b6/8/4P3/5K2 w - -", E2, E3, 1, "pawn push with the bishop off the line"},
        {"4k3/4q3/8/8/8/8/4P3/4K3 w - -", E2, E4, 1, "pawn push along a file pin"},
        {"4k3/8/8/8/8/8/8/4K1r1 w - -", E1, F2, 1, "king step out of a rook's reach"},
        {"4k3/8/8/8/8/8/8/4K1r1 w - -", E1, F1, 0, "king step in check along the rank"},
        // En passant along the rank of both pawns: rejected by the line through from.
        {"4k3/8/8/KPp4r/8/8/8/8 w - c6", B5, C6, 0, "en passant exposing the rank"},
        // En passant whose captured pawn alone shielded the king on a diagonal.
        {"8/5b2/8/3pP3/8/8/K7/7k w - d6", E5, D6, 0, "en passant opening a diagonal"},
        {"7K/8/6k1/8/3pP3/8/8/1B6 b - e3", D4, E3, 0, "black en passant opening a diagonal"},
        {"8/8/8/3pP3/8/8/K7/7k w - d6", E5, D6, 1, "en passant with nothing behind"},
        {"8/8/8/1K1pP2r/8/8/8/7k w - d6", E5, D6, 0, "en passant, captured pawn beside the king"},
    };
    for (const auto& c : cases) EXPECT_EQ(accepted(c.fen, c.from, c.to), c.legal) << c.what << " " << c.fen;
    // Suicide: everything is legal.
    EXPECT_EQ(accepted("4k3/4r3/8/8/8/8/4N3/4K3 w - -", E2, C3, SUICIDE), 1);
}

// Random games in every rule set: every move of every visited position is
// made and taken back, and the whole line is unwound at the end.
TEST(MakeMove, RandomPlayoutsRestoreEverything) {
    struct Case {
        Variant v;
        int as_giveaway;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, 0, nullptr, nullptr},
        {NORMAL, 0, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", nullptr},
        {CRAZYHOUSE, 0, nullptr, nullptr},
        {CRAZYHOUSE, 0, "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6", "[QP] [nb]"},
        {BUGHOUSE, 0, nullptr, "[QRBNPP] [qrbnpp]"},
        {SUICIDE, 0, nullptr, nullptr},
        {SUICIDE, 1, nullptr, nullptr},
        {LOSERS, 0, nullptr, nullptr},
    };
    // The fixed seed and the standard mt19937 sequence make the same games come up on each run, as
    // long as the move order stays the same.
    std::mt19937 rng(20261222);
    for (const auto& c : cases) {
        for (int game = 0; game < 6; game++) {
            setup(c.v, c.fen, c.hands, c.as_giveaway);
            const PositionSnapshot start = PositionSnapshot::take();
            // One list per ply, since the whole line stays made until the end and each undo needs
            // its own entry. static keeps the large table off the stack.
            static Move lines[MAX_PLY][MAX_MOVES];
            int chosen[MAX_PLY];
            int depth = 0;
            std::string where = "variant " + std::to_string(c.v) + " game " + std::to_string(game);
            // 160 has to stay within MAX_PLY, the size of lines and chosen.
            for (; depth < 160; depth++) {
                check_all_moves((where + " ply " + std::to_string(depth)).c_str());
                Move* list = lines[depth];
                // check_all_moves used a list of its own and may have left captures at 1, so the
                // moves are generated again into this ply's list.
                captures = 0;
                gen_moves(list);
                const int n = num_moves;
                const int check = in_check();
                int legal[MAX_MOVES], k = 0;
                for (int i = 0; i < n; i++) {
                    make_move(list, i);
                    if (check_legal(list, i, check)) legal[k++] = i;
                    unmake_move(list, i);
                }
                // No legal move ends the game. depth then equals the number of moves made, so the
                // unwinding starts at the last one.
                if (k == 0) break;
                chosen[depth] = legal[rng() % k];
                make_move(list, chosen[depth]);
            }
            while (depth > 0) {
                depth--;
                unmake_move(lines[depth], chosen[depth]);
            }
            // Each move was already checked alone; this also catches undo data overwritten by
            // deeper plies.
            EXPECT_EQ(start.diff(PositionSnapshot::take()), "") << where;
        }
    }
}

}  // namespace
