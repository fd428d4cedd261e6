/*
 * Checks the board's set-up, its lookup tables, the variant names and the FEN reader, including
 * what a refused FEN leaves behind. The position lives in globals shared by all tests, so a test
 * that uses it calls init_game first, and those that compare hand keys call init_zobrist before
 * that. Most of the checks rest on one invariant: pieces maps a number to a square, squares maps
 * it back, and numbers run from a1 along each rank up to h8. check_board confirms that these lists
 * agree after a change.
 */
#include <gtest/gtest.h>

#include <string>

#include "position/board.h"
#include "position/holdings.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "snapshot.h"

namespace {

TEST(Board, InitialPositionNumbersPiecesInSquareOrder) {
    set_piece_values(NORMAL);
    init_game();
    compute_hash();
    EXPECT_EQ(num_pieces, 32);
    EXPECT_EQ(material, 0);
    EXPECT_EQ(ep_square, 0);
    EXPECT_EQ(white_to_move, 1);
    // White's 16 pieces fill ranks 1 and 2, so h2 is number 16 and a7, the next occupied square,
    // is 17.
    EXPECT_EQ(pieces[1], A1);
    EXPECT_EQ(pieces[16], H2);
    EXPECT_EQ(pieces[17], A7);
    EXPECT_EQ(pieces[32], H8);
    EXPECT_EQ(squares[E1], 5);
    EXPECT_EQ(board[E8], BKING);
    EXPECT_EQ(board[D1], WQUEEN);
    EXPECT_EQ(board[C8], BBISHOP);
    // A 0 in moved means that the king or rook on that square can still castle.
    for (int s : {E1, H1, A1, E8, H8, A8}) EXPECT_EQ(moved[s], 0);
    EXPECT_EQ(check_board(0), 1);
}

TEST(Board, SquareTables) {
    EXPECT_EQ(file_of[A1], 1);
    EXPECT_EQ(rank_of[H8], 8);
    EXPECT_EQ(file_of[0], 0);
    // The long diagonal is 1. Along rank 2, b2 lies on it, c2 to h2 count on from 2 to 7 on one
    // side, and a2 starts the other side at 9.
    const int rank2[8] = {9, 1, 2, 3, 4, 5, 6, 7};
    for (int f = 1; f <= 8; f++) EXPECT_EQ(diag_a1h8[square_of(f, 2)], rank2[f - 1]);
    // Here h1 is on the long diagonal; g1 is one step off it and gets 9, and a1, seven steps off,
    // gets 15.
    const int rank1[8] = {15, 14, 13, 12, 11, 10, 9, 1};
    for (int f = 1; f <= 8; f++) EXPECT_EQ(diag_a8h1[square_of(f, 1)], rank1[f - 1]);
}

TEST(Board, VariantNamesBothWays) {
    const struct {
        const char* name;
        Variant v;
        int giveaway;
    } cases[] = {
        {"normal", NORMAL, 0},   {"crazyhouse", CRAZYHOUSE, 0}, {"bughouse", BUGHOUSE, 0},
        {"suicide", SUICIDE, 0}, {"giveaway", SUICIDE, 1},      {"losers", LOSERS, 0},
    };
    for (const auto& c : cases) {
        const RuleSet* n = variant_named(c.name);
        ASSERT_NE(n, nullptr) << c.name;
        EXPECT_EQ(n->variant, c.v) << c.name;
        EXPECT_EQ(n->giveaway, c.giveaway) << c.name;
        EXPECT_STREQ(variant_name(c.v, c.giveaway), c.name);
    }
    // Giveaway is the suicide variant with a flag, so the flag must not change the name of another
    // variant.
    EXPECT_STREQ(variant_name(LOSERS, 1), "losers") << "giveaway counts in suicide only";
    // A name has to match whole and in lower case: a prefix, a capital or a trailing space is
    // enough to miss.
    for (const char* unknown : {"", "chess", "Normal", "crazy", "suicide "}) EXPECT_EQ(variant_named(unknown), nullptr) << unknown;
}

TEST(Fen, EmptyBoardNoRights) {
    set_piece_values(NORMAL);
    init_game();
    ASSERT_EQ(read_fen("8/8/8/8/8/8/8/8 w - -"), 1);
    EXPECT_EQ(num_pieces, 0);
    for (int r = 1; r <= 8; r++)
        for (int f = 1; f <= 8; f++) EXPECT_EQ(board[square_of(f, r)], EMPTY);
    // init_game leaves these at 0, so the 1s show that "-" takes the castling rights away.
    for (int s : {E1, H1, A1, E8, H8, A8}) EXPECT_EQ(moved[s], 1);
    EXPECT_EQ(book_ply, 50);
}

TEST(Fen, CastlingAndEnPassantFields) {
    // The letters may come in any order, and a missing field means no rights. "Kq" keeps e1 with
    // h1 and e8 with a8 at 0, while a1 and h8 become 1. A king's square is 0 when either of its
    // sides has a right.
    struct Case {
        const char* fen;
        int ep;
        int moved_e1, moved_h1, moved_a1, moved_e8, moved_h8, moved_a8;
        int to_move;
    } cases[] = {
        {"r3k2r/8/8/8/4P3/8/8/R3K2R b Kq e3 0 1", 54, 0, 0, 1, 0, 1, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0, 0, 0, 0, 0, 0, 0, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w -", 0, 1, 1, 1, 1, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk\n", 0, 0, 1, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        init_game();
        // A value no case expects, so that a reader which left the field alone would be noticed.
        ep_square = 99;
        ASSERT_EQ(read_fen(c.fen), 1);
        EXPECT_EQ(ep_square, c.ep);
        EXPECT_EQ(moved[E1], c.moved_e1);
        EXPECT_EQ(moved[H1], c.moved_h1);
        EXPECT_EQ(moved[A1], c.moved_a1);
        EXPECT_EQ(moved[E8], c.moved_e8);
        EXPECT_EQ(moved[H8], c.moved_h8);
        EXPECT_EQ(moved[A8], c.moved_a8);
        EXPECT_EQ(white_to_move, c.to_move);
    }
}

TEST(Fen, DigitsAreWholeNumbersAndOverflowIsDropped) {
    init_game();
    // Eleven empty squares after the king would run past h8; the surplus must not touch the frame
    // beside the board.
    ASSERT_EQ(read_fen("k11/8/8/8/8/8/8/7K w - -"), 1);
    EXPECT_EQ(board[A8], BKING);
    for (int f = 2; f <= 8; f++) EXPECT_EQ(board[square_of(f, 8)], EMPTY);
    EXPECT_EQ(board[H8 + 1], FRAME);
    ASSERT_EQ(read_fen("kqrbnpX1/8/8/8/8/8/8/7K w - -"), 1);
    // The unknown letter still takes up its square, so the "1" after it falls on h8.
    EXPECT_EQ(board[G8], FRAME);  // unknown letter leaves a hole
    EXPECT_EQ(board[H8], EMPTY);
    // Six black pieces on rank 8 and the white king; the hole on g8 is not counted.
    EXPECT_EQ(num_pieces, 7);
    EXPECT_EQ(bking_loc, A8);
    EXPECT_EQ(wking_loc, H1);
    EXPECT_EQ(check_board(0), 1);
}

TEST(Fen, PiecesNumberedInSquareOrderMixedColours) {
    set_piece_values(NORMAL);
    init_game();
    ASSERT_EQ(read_fen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 3"), 1);
    // FEN lists rank 8 first, but numbering starts at rank 1 and ignores colour, so the black pawn
    // on d5 comes before the white one on e5.
    EXPECT_EQ(num_pieces, 4);
    EXPECT_EQ(pieces[1], E1);
    EXPECT_EQ(pieces[2], D5);
    EXPECT_EQ(pieces[3], E5);
    EXPECT_EQ(pieces[4], E8);
    EXPECT_EQ(ep_square, D6);
    EXPECT_EQ(material, 0);
}

TEST(Fen, TooManyPiecesIsRefusedAndPositionKept) {
    init_game();
    // With 64 pawns the board field is well formed, so it is the number of pieces that gets it
    // refused. The initial position must survive.
    EXPECT_EQ(read_fen("pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp/pppppppp w - -"), 0);
    EXPECT_EQ(num_pieces, 32);
    EXPECT_EQ(board[E1], WKING);
}

TEST(Fen, HandsInBrackets) {
    init_zobrist();
    init_game();
    compute_hash();
    ASSERT_EQ(read_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[QPPn] w KQkq - 0 1"), 1);
    EXPECT_EQ(holding[0][WQUEEN], 1);
    EXPECT_EQ(holding[0][WPAWN], 2);
    EXPECT_EQ(holding[1][BKNIGHT], 1);
    // The n-th piece of a kind in hand adds its own key, so two pawns contribute keys 1 and 2. The
    // result depends on the counts alone, not on the order in which they were written.
    EXPECT_EQ(hold_hash, HOLD_HASH_START ^ zobrist[WQUEEN][1] ^ zobrist[WPAWN][1] ^ zobrist[WPAWN][2] ^
                             zobrist[BKNIGHT][1]);
    // Pieces in hand are not part of the piece list.
    EXPECT_EQ(num_pieces, 32);
    // Empty hands written as [] or [-] empty both hands.
    ASSERT_EQ(read_fen("4k3/8/8/8/8/8/8/4K3[-] w - -"), 1);
    EXPECT_EQ(holding[0][WQUEEN] + holding[0][WPAWN] + holding[1][BKNIGHT], 0);
    EXPECT_EQ(hold_hash, HOLD_HASH_START);
}

// Both ways of writing the hands give the same hands; "~" marks promotion
// in either.
TEST(Fen, HandsInBracketsOrAfterASlash) {
    struct Case {
        const char* fen;
        int white_pawns, white_queens, black_knights;
        int promoted_h1;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2Q~[QPPn] w - - 0 1", 2, 1, 1, 1},
        {"4k3/8/8/8/8/8/8/4K2Q~/QPPn w - - 0 1", 2, 1, 1, 1},
        {"4k3/8/8/8/8/8/8/4K2Q/nPQP w - -", 2, 1, 1, 0},  // any order, case gives the colour
        {"4k3/8/8/8/8/8/8/4K2Q/ w - - 0 1", 0, 0, 0, 0},  // empty after the slash
        {"4k3/8/8/8/8/8/8/4K2Q/- w - - 0 1", 0, 0, 0, 0},
        {"4k3/8/8/8/8/8/8/4K2Q/PP", 2, 0, 0, 0},  // the board field alone
        {"4k3/8/8/8/8/8/8/4K2Q[] w - -", 0, 0, 0, 0},
    };
    init_zobrist();
    for (const auto& c : cases) {
        init_game();
        compute_hash();
        // Rooks appear in none of the FENs, so any rook left in a hand afterwards shows that the
        // old hands were kept.
        parse_holding("[RR] [rr]");  // replaced by the FEN's hands
        ASSERT_EQ(read_fen(c.fen), 1) << c.fen << ": " << fen_refusal();
        EXPECT_EQ(holding[0][WPAWN], c.white_pawns) << c.fen;
        EXPECT_EQ(holding[0][WQUEEN], c.white_queens) << c.fen;
        EXPECT_EQ(holding[1][BKNIGHT], c.black_knights) << c.fen;
        EXPECT_EQ(holding[0][WROOK] + holding[1][BROOK], 0) << c.fen;
        EXPECT_EQ(board[H1], WQUEEN) << c.fen;
        // Promotion is stored by piece number, not by square, hence the step through squares.
        EXPECT_EQ(is_promoted[squares[H1]], c.promoted_h1) << c.fen;
        EXPECT_EQ(num_pieces, 3) << c.fen;
        // The key is rebuilt here from the expected counts; for two pawns, a queen and a knight
        // that is four keys on top of the start value.
        uint32_t expected = HOLD_HASH_START;
        for (int k = 1; k <= c.white_pawns; k++) expected ^= zobrist[WPAWN][k];
        for (int k = 1; k <= c.white_queens; k++) expected ^= zobrist[WQUEEN][k];
        for (int k = 1; k <= c.black_knights; k++) expected ^= zobrist[BKNIGHT][k];
        EXPECT_EQ(hold_hash, expected) << c.fen;
    }
}

TEST(Fen, UnreadableHandsAreRefusedAndPositionKept) {
    struct Case {
        const char* fen;
        const char* reason;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3[Qx] w - -", "no piece 'x' can be held"},
        {"4k3/8/8/8/8/8/8/4K3[K] w - -", "no piece 'K' can be held"},
        {"4k3/8/8/8/8/8/8/4K3[Q1] w - -", "no piece '1' can be held"},
        {"4k3/8/8/8/8/8/8/4K3[Qn w - -", "without a closing \"]\""},
        {"4k3/8/8/8/8/8/8/4K3[", "without a closing \"]\""},
        {"4k3/8/8/8/8/8/8/4K3[PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP] w - -", "more than 32 pieces of one kind"},
        {"4k3/8/8/8/8/8/8/4K3/Qk w - -", "no piece 'k' can be held"},
        {"4k3/8/8/8/8/8/8/4K3/4K3 w - -", "no piece '4' can be held"},  // a ninth rank
        {"4k3/8/8/8/8/8/8/4K3/Q/n w - -", "no piece '/' can be held"},
        {"4k3/8/8/8/8/8/8/4K3/Q[n] w - -", "the hands are given twice"},
        {"4k3/8/8/8/8/8/8/4K3[Q]/n w - -", "the hands are given twice"},
        {"4k3/8/8/8/8/8/8/4K3/PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP w - -", "more than 32 pieces of one kind"},
        {"", "the board field names no square"},
        {"hello world", "the board field names no square"},
    };
    init_zobrist();
    init_game();
    compute_hash();
    parse_holding("[N] [b]");
    // Taken once the hands hold a knight and a bishop, so that a refusal which had already emptied
    // or changed them would show. Every case is compared with this same snapshot, since none may
    // alter the position.
    const PositionSnapshot before = PositionSnapshot::take();
    for (const auto& c : cases) {
        EXPECT_EQ(read_fen(c.fen), 0) << c.fen;
        // The reason is looked for as part of the message, so the wording around it is free to
        // differ.
        EXPECT_NE(std::string(fen_refusal()).find(c.reason), std::string::npos) << c.fen << ": " << fen_refusal();
        EXPECT_EQ(PositionSnapshot::take().diff(before), "") << c.fen;
    }
}

TEST(Fen, PromotionFlagFollowsPieceAcrossRebuild) {
    init_game();
    ASSERT_EQ(read_fen("4k3/8/8/8/8/8/8/Q3K3 w - -"), 1);
    // The queen on a1 is number 1 at this point, with the kings on e1 and e8 as 2 and 3.
    is_promoted[squares[A1]] = 1;
    // Move the queen by hand, then renumber.
    int n = squares[A1];
    // board, squares and pieces are changed together, so that the lists agree again before
    // rebuild_piece_list renumbers them.
    board[H8] = WQUEEN;
    board[A1] = EMPTY;
    squares[A1] = 0;
    squares[H8] = n;
    pieces[n] = H8;
    rebuild_piece_list();
    // By square order e1 is now 1, e8 is 2 and h8 is 3. The flag has to move from 1 to 3 with the
    // queen; left at 1 it would mark the white king as promoted.
    EXPECT_EQ(pieces[3], H8);
    EXPECT_EQ(is_promoted[3], 1);
    EXPECT_EQ(is_promoted[1], 0);
}

TEST(Board, ClearBoard) {
    init_game();
    clear_board();
    EXPECT_EQ(num_pieces, 0);
    EXPECT_EQ(board[E1], EMPTY);
    // Clearing empties the playing squares only; the frame around them must remain.
    EXPECT_EQ(board[0], FRAME);
    EXPECT_EQ(check_board(0), 1);
}

}  // namespace
