// Generation in stages and the pseudo-legality test, against the full
// generator over random games in every rule set.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position_setup.h"

namespace {

struct Start {
    Variant v;
    int as_giveaway;
    const char* fen;  // null: the initial position
    const char* hands;
};

// Openings and set-ups that bring promotions, en passant, castling, checks
// and drops within a few random plies.
const Start STARTS[] = {
    {NORMAL, 0, nullptr, nullptr},
    {NORMAL, 0, "r3k2r/1P4pp/8/3Pp3/8/8/p5PP/R3K2R w KQkq e6 0 1", nullptr},
    {NORMAL, 0, "4k3/PPP5/8/8/1pP5/8/5ppp/K7 b - c3 0 1", nullptr},
    {NORMAL, 0, "r3k2r/8/8/1b6/8/8/8/R3K2R w KQkq - 0 1", nullptr},
    {CRAZYHOUSE, 0, nullptr, nullptr},
    {CRAZYHOUSE, 0, "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5", "[PNBRQ] [pnbrq]"},
    {CRAZYHOUSE, 0, "4k3/1P4P1/8/3pP3/8/8/6p1/4K3 w - d6 0 1", "[PPN] [pr]"},
    {BUGHOUSE, 0, "r3k2r/pppq1ppp/2n2n2/8/8/2N2N2/PPPQ1PPP/R3K2R w KQkq - 0 1", "[QRBNP] [qrbnp]"},
    {SUICIDE, 0, nullptr, nullptr},
    {SUICIDE, 0, "8/1P4k1/8/3pP3/8/8/6p1/1K6 w - d6 0 1", nullptr},
    {SUICIDE, 1, nullptr, nullptr},
    {LOSERS, 0, nullptr, nullptr},
    {LOSERS, 0, "r3k2r/1P4pp/8/3Pp3/8/8/p5PP/R3K2R w KQkq e6 0 1", nullptr},
};

bool same_fields(const Move& a, const Move& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string where(const Start& s, int ply_of_game) {
    return std::string(s.fen ? s.fen : "initial") + " variant " + std::to_string(s.v) + " ply " +
           std::to_string(ply_of_game);
}

// The full list: gen_moves with every move asked for.
int full_list(Move* list) {
    captures = 0;
    gen_moves(list);
    return num_moves;
}

// Plays random legal moves from each start, calling visit(start, ply) in
// every position reached (the position as it stands, side to move to play).
template <class Visit>
void random_games(int games, int plies, Visit&& visit) {
    std::mt19937 rng(20270103);
    for (const Start& s : STARTS) {
        for (int g = 0; g < games; g++) {
            setup(s.v, s.fen, s.hands, s.as_giveaway);
            for (int p = 0; p < plies; p++) {
                visit(s, p);
                Move list[MAX_MOVES];
                const int checked = in_check();
                const int n = gen_rule_moves(list, checked);
                captures = 0;
                std::vector<int> legal;
                for (int i = 0; i < n; i++) {
                    make_move(list, i);
                    if (check_legal(list, i, checked)) legal.push_back(i);
                    unmake_move(list, i);
                }
                if (legal.empty()) break;
                const int i = legal[rng() % legal.size()];
                make_move(list, i);
            }
        }
    }
}

}  // namespace

TEST(StagedMoveGen, StagesWriteExactlyTheFullListsMoves) {
    long positions = 0, with_quiets_deferred = 0;
    random_games(12, 90, [&](const Start& s, int p) {
        Move full[MAX_MOVES], staged[MAX_MOVES];
        const int n = full_list(full);
        const int c = gen_captures(staged, 0);
        const int q = gen_quiets(staged, c);
        positions++;
        ASSERT_EQ(q, n) << where(s, p);
        // Each full move once among the staged ones, with every field equal.
        std::vector<bool> used(q, false);
        for (int i = 0; i < n; i++) {
            int found = -1;
            for (int j = 0; j < q; j++)
                if (!used[j] && same_fields(full[i], staged[j])) found = j;
            ASSERT_GE(found, 0) << where(s, p) << " missing " << move_name(full[i]);
            used[found] = true;
        }
        // The first stage holds the captures and (unless captures are
        // compulsory) promotions; where captures are compulsory and there is
        // one, the second stage adds nothing.
        for (int j = 0; j < q; j++) {
            const Move& m = staged[j];
            const bool capture = m.captured != EMPTY, promotion = m.from != 0 && m.promoted != 0;
            const bool first = j < c;
            const bool expected = rules().captures_compulsory ? capture : capture || promotion;
            EXPECT_EQ(first, expected) << where(s, p) << " " << move_name(m);
        }
        if (!rules().royal_king && c > 0) {
            EXPECT_EQ(q, c) << where(s, p);
        }
        with_quiets_deferred += q > c;
        // Move codes name the moves of a list apart, and back.
        for (int i = 0; i < n; i++) {
            const int code = move_code(full[i]);
            EXPECT_TRUE(code >= 0 && code <= 0xffff) << move_name(full[i]);
            EXPECT_TRUE(same_move(code_move(code), full[i])) << where(s, p) << " " << move_name(full[i]);
            for (int j = 0; j < i; j++) EXPECT_NE(code, move_code(full[j])) << where(s, p);
        }
    });
    EXPECT_GT(positions, 5000);
    EXPECT_GT(with_quiets_deferred, positions / 2);
}

TEST(StagedMoveGen, SpecialMovesGoToTheirStage) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
        const char* move;  // as move_name writes it
        bool in_first;
    } cases[] = {
        {NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", nullptr, "e5d6", true},       // en passant
        {NORMAL, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", nullptr, "b7b8q", true},        // promotion by a push
        {NORMAL, "r3k3/8/8/8/8/8/8/4K2R w K - 0 1", nullptr, "e1g1", false},        // castling
        {LOSERS, "4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", nullptr, "b7b8q", false},       // captures compulsory
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[N] []", "N@e6", false},     // drop
        {SUICIDE, "8/8/8/8/8/8/1p6/8 b - - 0 1", nullptr, "b2b1k", false},          // promotion to a king
    };
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        Move list[MAX_MOVES];
        const int first = gen_captures(list, 0);
        const int all = gen_quiets(list, first);
        int at = -1;
        for (int i = 0; i < all; i++)
            if (move_name(list[i]) == c.move) at = i;
        ASSERT_GE(at, 0) << c.fen << " " << c.move;
        EXPECT_EQ(at < first, c.in_first) << c.fen << " " << c.move;
    }
}

namespace {

// Every board square pair, and promotions and drops of every piece code.
std::vector<Move> every_candidate() {
    std::vector<Move> out;
    for (int f = A1; f <= H8; f++)
        for (int t = A1; t <= H8; t++)
            if (file_of[f] && file_of[t]) out.push_back(Move{f, t, EMPTY, 0, 0, 0});
    for (int t = A1; t <= H8; t++)
        for (int q = WPAWN; q <= BBISHOP; q++) {
            if (!file_of[t]) continue;
            out.push_back(Move{0, t, EMPTY, q, 0, 0});
            for (int d : {11, 12, 13, -11, -12, -13})
                if (file_of[t - d]) out.push_back(Move{t - d, t, EMPTY, q, 0, 0});
        }
    return out;
}

// Each candidate accepted exactly when the full generator writes the move
// (same from, target and promotion), its fields then as written there.
// Returns the number accepted.
long check_candidates(const std::vector<Move>& candidates, const std::string& label) {
    Move full[MAX_MOVES];
    const int n = full_list(full);
    long accepted = 0;
    for (const Move& c : candidates) {
        Move m = c;
        m.captured = m.castled = m.ep = 7;  // to be filled in when accepted
        const bool ok = pseudo_legal(m);
        int found = -1;
        for (int i = 0; i < n; i++)
            if (same_move(full[i], c)) found = i;
        EXPECT_EQ(ok, found >= 0) << label << " " << move_name(c);
        if (!ok || found < 0) continue;
        accepted++;
        EXPECT_TRUE(same_fields(m, full[found])) << label << " " << move_name(c);
    }
    return accepted;
}

}  // namespace

// Candidates from other positions of the same games (table moves and
// killers come from there), and now and then every candidate.
TEST(StagedMoveGen, PseudoLegalAcceptsExactlyTheGeneratedMoves) {
    const std::vector<Move> every = every_candidate();
    std::vector<Move> pool;
    long tried = 0, accepted = 0;
    int visits = 0;
    random_games(4, 70, [&](const Start& s, int p) {
        if (!rules().royal_king) return;
        std::vector<Move> candidates(pool.end() - std::min<size_t>(pool.size(), 300), pool.end());
        if (visits++ % 16 == 0) candidates.insert(candidates.end(), every.begin(), every.end());
        tried += static_cast<long>(candidates.size());
        accepted += check_candidates(candidates, where(s, p));
        Move full[MAX_MOVES];
        const int n = full_list(full);
        pool.insert(pool.end(), full, full + n);
    });
    EXPECT_GT(tried, 1000000);
    EXPECT_GT(accepted, 10000);
}

// Set-ups random games seldom reach: castling rights gone with the rook at
// home, an en-passant square with no pawn to take, promotions blocked and
// by capture, full hands.
TEST(StagedMoveGen, PseudoLegalInSetUps) {
    struct Case {
        Variant v;
        const char* fen;
        const char* hands;
    } cases[] = {
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", nullptr},
        {NORMAL, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", nullptr},
        {NORMAL, "r3k2r/8/8/8/8/8/8/RN2K1nR w KQkq - 0 1", nullptr},
        {NORMAL, "4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1", nullptr},
        {NORMAL, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", nullptr},
        {NORMAL, "1n2k3/P1P5/8/8/8/8/p7/R3K3 w - - 0 1", nullptr},
        {LOSERS, "1n2k3/P1P5/8/8/8/8/p7/R3K3 b - - 0 1", nullptr},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "[PNBRQ] [pnbrq]"},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3 b - - 0 1", "[PPQ] [n]"},
        {BUGHOUSE, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "[QQQQRRRRBBBBNNNNPPPPPPPP] [qqqqrrrrbbbbnnnnpppppppp]"},
    };
    const std::vector<Move> every = every_candidate();
    long accepted = 0;
    for (const auto& c : cases) {
        setup(c.v, c.fen, c.hands);
        accepted += check_candidates(every, c.fen);
    }
    EXPECT_GT(accepted, 100);
}
