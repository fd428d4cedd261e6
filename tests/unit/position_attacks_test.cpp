/*
 * Checks the attack and check queries against small hand-made positions whose answers can be read
 * off the board. Each test loads a position with setup(), and the queries then read that shared
 * position, so no board is passed to them and the order of calls matters. The simpler tests
 * compare fixed squares and moves with expected values. The last one plays each generated move and
 * compares the answer of gives_check with in_check on the resulting position.
 */
#include <gtest/gtest.h>

#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position_setup.h"

namespace {

// Rows ask about both colours although every FEN has White to move, so the answer must depend on
// the colour passed in and not on the side to move.
TEST(Attacks, IsAttacked) {
    struct Case {
        const char* fen;
        // colour is the attacking side, and attacked is compared with the exact return value, so a
        // nonzero result other than 1 fails.
        int square, colour, attacked;
        const char* what;
    } cases[] = {
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", D5, WHITE, 1, "white pawn attacks up-left"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", F5, WHITE, 1, "white pawn attacks up-right"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", D3, WHITE, 0, "white pawn does not attack backwards"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - -", E5, WHITE, 0, "white pawn does not attack ahead"},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", D4, BLACK, 1, "black pawn attacks down-left"},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", F4, BLACK, 1, "black pawn attacks down-right"},
        {"4k3/8/8/4p3/8/8/8/4K3 w - -", F6, BLACK, 0, "black pawn does not attack backwards"},
        {"4k3/8/8/8/8/2Q5/8/4K3 w - -", E5, WHITE, 1, "queen two squares away diagonally"},
        {"4k3/8/8/8/3p4/2Q5/8/4K3 w - -", E5, WHITE, 0, "queen behind a piece"},
        {"4k3/8/8/8/3N4/2B5/8/4K3 w - -", E5, WHITE, 0, "bishop behind its own knight"},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", A8, WHITE, 1, "rook along the file"},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", B2, WHITE, 0, "rook not diagonally"},
        {"4k3/8/8/8/8/8/8/RN2K3 w - -", B1, WHITE, 1, "square held by an own piece is still attacked"},
        {"4k3/8/8/8/8/8/8/RN2K3 w - -", C1, WHITE, 0, "rook blocked by its own knight"},
        {"4k3/8/8/8/8/5N2/8/4K3 w - -", G5, WHITE, 1, "knight"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", F2, WHITE, 1, "king"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", E3, WHITE, 0, "king reaches one square"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", E7, BLACK, 1, "black king"},
    };
    for (const auto& c : cases) {
        setup(NORMAL, c.fen);
        EXPECT_EQ(is_attacked(c.square, c.colour), c.attacked) << c.what;
    }
}

TEST(Attacks, CountAndNonKing) {
    // d5 attacked by pawns c4 and e4 and the king on d4; rooks doubled on the
    // d-file count once.
    setup(NORMAL, "4k3/8/8/8/2PKP3/8/8/8 w - -");
    EXPECT_EQ(count_attackers(D5, WHITE), 3);
    // Indices outside the 64 squares, including the neighbours of the a1 and h8 corners, must give
    // 0 even with pieces on the board.
    for (int s : {0, 13, A1 - 1, H8 + 1, 143}) {
        EXPECT_EQ(count_attackers(s, WHITE), 0) << s;
        EXPECT_EQ(is_attacked(s, WHITE), 0) << s;
        EXPECT_EQ(is_attacked_by_non_king(s, WHITE), 0) << s;
    }
    // The d2 rook reaches d7 and blocks the d1 rook behind it, so a line contributes just its
    // nearest piece.
    setup(NORMAL, "4k3/8/8/8/8/8/3R4/3R3K w - -");
    EXPECT_EQ(count_attackers(D7, WHITE), 1);
    // The knights on b1 and f1 both reach d2, and neither hides the other.
    setup(NORMAL, "4k3/8/8/8/8/8/8/1N3N1K w - -");
    EXPECT_EQ(count_attackers(D2, WHITE), 2);
    // A king does not count and blocks its line for is_attacked_by_non_king.
    setup(NORMAL, "4k3/8/8/8/8/8/8/R3K3 w - -");
    EXPECT_EQ(is_attacked_by_non_king(E2, WHITE), 0);
    EXPECT_EQ(is_attacked(E2, WHITE), 1);
    EXPECT_EQ(is_attacked_by_non_king(D1, WHITE), 1);
    // The rook's line from a1 stops at the king on e1, so f1 is attacked by the king alone.
    EXPECT_EQ(is_attacked_by_non_king(F1, WHITE), 0);
    EXPECT_EQ(is_attacked(F1, WHITE), 1);
}

TEST(Attacks, InCheck) {
    setup(NORMAL, "4k3/8/8/8/8/8/8/r3K3 w - -");
    EXPECT_EQ(in_check(), 1);
    // Same placement with Black to move: in_check looks at the mover's king, and the one on e8 is
    // not attacked.
    setup(NORMAL, "4k3/8/8/8/8/8/8/r3K3 b - -");
    EXPECT_EQ(in_check(), 0);
    // In suicide the king is an ordinary piece, so an attack on it is not check.
    setup(SUICIDE, "4k3/8/8/8/8/8/8/r3K3 w - -");
    EXPECT_EQ(in_check(), 0);
}

// Makes the move from-to and asks gives_check.
int checks(Variant v, const char* fen, int from, int to) {
    setup(v, fen);
    Move list[MAX_MOVES];
    gen_moves(list);
    for (int i = 0; i < num_moves; i++) {
        // Castling is found by the king's own squares, such as e1 to g1. If several moves share
        // both squares, the first is used.
        if (list[i].from != from || list[i].target != to) continue;
        // gives_check is asked after the move is on the board and before it is taken back.
        make_move(list, i);
        int r = gives_check(list, i);
        unmake_move(list, i);
        return r;
    }
    ADD_FAILURE() << "move not generated in " << fen;
    // -1 matches neither expected value, so the caller's comparison fails as well.
    return -1;
}

TEST(Attacks, GivesCheck) {
    // from and to must name a move that gen_moves writes for the side to move; check is the
    // expected 0 or 1.
    struct Case {
        const char* fen;
        int from, to, check;
        const char* what;
    } cases[] = {
        {"5k2/8/8/8/8/8/8/4K2R w K -", E1, G1, 1, "castling rook checks on the f-file"},
        {"4k3/8/8/8/8/8/8/4K2R w K -", E1, G1, 0, "castling without check"},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", A1, A8, 1, "rook on the rank"},
        {"4k3/8/8/8/8/8/8/R3K3 w - -", A1, A7, 0, "rook off the lines"},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", D1, H5, 1, "queen on the diagonal"},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", D1, D7, 1, "queen adjacent"},
        {"4k3/8/8/8/8/8/8/4KB2 w - -", F1, C4, 0, "bishop on the wrong diagonal"},
        {"4k3/8/8/8/8/8/8/4KB2 w - -", F1, B5, 1, "bishop on the a4-e8 diagonal"},
        {"4k3/8/8/8/8/8/8/4K1N1 w - -", G1, F3, 0, "knight not there"},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", E4, F6, 1, "knight check"},
        {"4k3/8/8/8/4N3/8/8/4K3 w - -", E4, C5, 0, "knight without check"},
        {"4k3/8/8/8/8/8/5P2/4K3 w - -", F2, F4, 0, "pawn push"},
        {"4k3/8/3P4/8/8/8/8/4K3 w - -", D6, D7, 1, "pawn check"},
        {"4k3/8/8/8/8/8/4N3/4R1K1 w - -", E2, C3, 1, "discovered check through the vacated square"},
        {"4k3/8/8/8/8/8/4N3/4RK2 w - -", E2, D4, 1, "discovered check by the rook"},
        {"4k3/8/8/8/8/8/8/4K3 w - -", E1, E2, 0, "king step"},
    };
    for (const auto& c : cases) EXPECT_EQ(checks(NORMAL, c.fen, c.from, c.to), c.check) << c.what;
    // En passant: a direct pawn check, and checks discovered through the
    // origin square, the captured pawn's square, or both on one rank.
    EXPECT_EQ(checks(NORMAL, "8/8/8/8/4pP2/8/3K4/k7 b - f3", E4, F3), 0);
    // The pawn lands on f3 and attacks g2, where the king stands; in the case above the king on d2
    // is out of its reach.
    EXPECT_EQ(checks(NORMAL, "8/8/8/8/4pP2/8/6K1/k7 b - f3", E4, F3), 1);
    // The capture empties e4 and f4 together, opening the rank from the h4 queen to the b4 king.
    // Removing just one of the pawns would leave the line blocked.
    EXPECT_EQ(checks(NORMAL, "8/8/8/8/1K2pP1q/8/8/k7 b - f3", E4, F3), 1);
    // Taking the pawn on e4 opens the diagonal from b1 to g6, although the capturing pawn goes
    // from d4 to e3.
    EXPECT_EQ(checks(NORMAL, "k7/8/6K1/8/3pP3/8/8/1b6 b - e3", D4, E3), 1);
    EXPECT_EQ(checks(NORMAL, "8/5k2/8/3pP3/8/1B6/8/4K3 w - d6", E5, D6), 1);
    EXPECT_EQ(checks(NORMAL, "8/8/8/k2pP2R/8/8/8/4K3 w - d6", E5, D6), 1);
    // The same capture clears the fifth rank, but the rook is on h1, so nothing uses the open
    // line.
    EXPECT_EQ(checks(NORMAL, "8/8/8/k2pP3/8/8/8/4K2R w - d6", E5, D6), 0);
    EXPECT_EQ(checks(SUICIDE, "4k3/8/8/8/8/8/8/R7 w - -", A1, A8), 0);
}

// gives_check against the position after the move, for every legal move.
// The positions put kings and sliders on every kind of line, with drops,
// promotions, castling and en passant.
TEST(Attacks, GivesCheckAgreesWithTheResultingPosition) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, "r3k2r/1P3p1p/2n2Bq1/1pbNp3/2B1P1n1/1Q3N2/P1PP1bPP/R3K2R w KQkq -", nullptr},
        {NORMAL, "r3k2r/1P3p1p/2n2Bq1/1pbNp3/2B1P1n1/1Q3N2/P1PP1bPP/R3K2R b KQkq -", nullptr},
        {NORMAL, "7k/1B4p1/8/3RK2r/8/5N2/1q4p1/b6Q w - -", nullptr},
        {NORMAL, "7k/1B4p1/8/3RK2r/8/5N2/1q4p1/b6Q b - -", nullptr},
        {NORMAL, "b3r3/1N6/2P5/r2K1Q1q/4N3/5P2/3B4/k6B w - -", nullptr},
        {CRAZYHOUSE, "r1bq1rk1/pppp1ppp/2n2n2/4p3/1bB1P3/2N2N2/PPPP1PPP/R1BQK2R w KQ -", "[NBRQp] [pnbrq]"},
        {CRAZYHOUSE, "r1bq1rk1/pppp1ppp/2n2n2/4p3/1bB1P3/2N2N2/PPPP1PPP/R1BQK2R b KQ -", "[NBRQp] [pnbrq]"},
        {CRAZYHOUSE, "8/8/3k4/8/8/4K3/8/8 w - -", "[PNBRQ] [pnbrq]"},
        {NORMAL, "8/5k2/8/2PpP3/8/1B6/8/4K2R w - d6", nullptr},
        {NORMAL, "8/8/8/k1PpP2R/8/8/8/4K3 w - d6", nullptr},
        {NORMAL, "4k3/7K/8/8/3pPp2/8/8/1b6 b - e3", nullptr},
    };
    for (const Case& c : cases) {
        setup(c.v, c.fen, c.hands);
        // Must be read before any move is made, since in_check answers for the side to move and
        // make_move passes the turn. check_legal takes it as the state before the move.
        const int checked = in_check();
        Move list[MAX_MOVES];
        gen_moves(list);
        const int n = num_moves;
        int legal = 0;
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            if (check_legal(list, i, checked)) {
                legal++;
                // The opponent is now to move, so in_check tells whether the move just made
                // attacks their king.
                EXPECT_EQ(gives_check(list, i), in_check()) << c.fen << " " << move_name(list[i]);
            }
            // Illegal moves are taken back too, so that each move starts from the same position.
            unmake_move(list, i);
        }
        // Without a legal move the loop would compare nothing and the case would pass unnoticed.
        EXPECT_GT(legal, 0) << c.fen;
    }
}

}  // namespace
