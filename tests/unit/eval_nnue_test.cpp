// The learned evaluation: the trainer's integer reference, incremental
// accumulators against a full refresh in every rule set, colour symmetry,
// refused files, and the switch between the networks and the hand-written
// evaluations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "eval/losers.h"
#include "eval/nnue.h"
#include "search_setup.h"
#include "position/attacks.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "search/search.h"

namespace {

// Has to be an absolute path, because the first-use test reads ZH_FIXTURE_NET after it has changed
// the working directory.
const std::string FIXTURE_DIR = std::string(KOLVO_SOURCE_DIR) + "/tests/fixtures/nnue/";
const std::string FIXTURE_NET = FIXTURE_DIR + "fixture.nnue";
const std::string ZH_FIXTURE_NET = FIXTURE_DIR + "fixture_crazyhouse.nnue";

// A file that cannot be opened gives an empty vector and no error, so callers check the size where
// it matters.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Rewrites the trailing checksum so that only the intended fault remains.
void reseal(std::vector<unsigned char>& b) {
    // 32-bit FNV-1a over everything except the last four bytes; the multiplication is meant to
    // wrap. The buffer must hold at least four bytes, since the result is written over its tail.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + 4 < b.size(); i++) {
        h ^= b[i];
        h *= 16777619u;
    }
    // Low byte first: a hash of 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; k++) b[b.size() - 4 + k] = static_cast<unsigned char>(h >> (8 * k));
}

// Overwrites four bytes in place, low byte first, without growing the buffer, so at + 4 must not
// exceed its size. The checksum is left stale; call reseal afterwards unless a checksum mismatch
// is wanted.
void put_u32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

char swap_case(char c) {
    // The character functions are undefined for negative values, which a plain char may hold,
    // hence the cast.
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isupper(u) ? static_cast<char>(std::tolower(u)) : static_cast<char>(std::toupper(u));
}

// The position with colours exchanged and the board turned by rank (hands
// in brackets exchanged too).
std::string mirror_fen(const std::string& fen) {
    // Expects all six FEN fields. Files keep their order; only the ranks are reversed.
    std::istringstream in(fen);
    std::string placement, side, castling, ep, half, full;
    in >> placement >> side >> castling >> ep >> half >> full;
    std::string hands;
    const size_t bracket = placement.find('[');
    if (bracket != std::string::npos) {
        // Swapping case hands each piece to the other side: [BNPPPbnp] becomes [bnpppBNP]. The
        // bracket part must come off before the split into ranks, or it would travel with the last
        // rank to the front of the board.
        for (char c : placement.substr(bracket)) hands += std::isalpha(static_cast<unsigned char>(c)) ? swap_case(c) : c;
        placement.resize(bracket);
    }
    std::vector<std::string> ranks;
    std::stringstream ps(placement);
    for (std::string r; std::getline(ps, r, '/');) ranks.push_back(r);
    std::string out;
    // The index is unsigned, so it is tested before it is decremented; the loop ends after rank 0
    // instead of wrapping round.
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) out += std::isalpha(static_cast<unsigned char>(c)) ? swap_case(c) : c;
        if (i) out += '/';
    }
    out += hands;
    std::string cas;
    // Swapping case alone can leave the letters out of order: Kq becomes kQ, and the loop below
    // puts it back as Qk. A lone "-" matches none of the four letters and is restored by the empty
    // check.
    for (char c : castling) cas += c == '-' ? '-' : swap_case(c);
    std::string rights;  // white's rights first
    for (char c : std::string("KQkq"))
        if (cas.find(c) != std::string::npos) rights += c;
    if (rights.empty()) rights = "-";
    // The file stays and only the rank flips, so e3 becomes e6.
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return out + " " + (side == "w" ? "b" : "w") + " " + rights + " " + ep + " " + half + " " + full;
}

// Every slot holds a fixture network: normal chess and crazyhouse their
// own (crazyhouse's with hand inputs), suicide and losers the normal one's
// weights.
class NnueTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        // Bughouse needs no entry, as it uses crazyhouse's slot.
        const std::pair<std::string, Variant> nets[] = {
            {FIXTURE_NET, NORMAL},
            {ZH_FIXTURE_NET, CRAZYHOUSE},
            {FIXTURE_DIR + "fixture_suicide.nnue", SUICIDE},
            {FIXTURE_DIR + "fixture_losers.nnue", LOSERS},
        };
        for (const auto& n : nets) {
            char why[NNUE_REASON_SIZE];
            ASSERT_TRUE(nnue_load(n.first.c_str(), n.second, why)) << why;
        }
    }
    // The option, the giveaway flag and the profile are globals that tests here change. Restoring
    // them in TearDown covers tests that stop early at a failed assertion, so later tests do not
    // inherit their settings.
    void TearDown() override {
        nnue_unload();
        use_nnue = 1;
        giveaway = 0;
        choose_profile("classic");
        EvalTest::TearDown();
    }
    // Start every new position through here rather than through setup alone: the accumulator stack
    // belongs to the line of moves played so far and has to be restarted when the board is
    // replaced.
    static void at_root(const char* fen, Variant v = NORMAL) {
        setup(v, fen);
        ply = 1;
        nnue_reset_stack();
    }
};

// Both kernel sets (the generic one and the processor's fastest), with and
// without hand inputs.
TEST_F(NnueTest, IntegerScoresEqualTheTrainersReference) {
    const std::pair<const char*, Variant> references[] = {
        {"fixture_expected.txt", NORMAL},
        {"fixture_crazyhouse_expected.txt", CRAZYHOUSE},
    };
    for (const auto& ref : references)
        for (int fast = 0; fast < 2; fast++) {
            // The fast set is taken last, so it stays selected for whatever runs after a completed
            // loop.
            nnue_choose_kernels(fast);
            std::ifstream f(FIXTURE_DIR + ref.first);
            std::string line;
            int cases = 0;
            while (std::getline(f, line)) {
                if (line.empty() || line[0] == '#') continue;
                // Each data line is a FEN, a bar and the expected integer score.
                const size_t bar = line.find('|');
                ASSERT_NE(bar, std::string::npos) << line;
                const std::string fen = line.substr(0, bar);
                const int expected = std::stoi(line.substr(bar + 1));
                at_root(fen.c_str(), ref.second);
                EXPECT_EQ(nnue_evaluate(), expected) << nnue_kernel_name() << ": " << fen;
                EXPECT_EQ(nnue_evaluate_fresh(), expected) << nnue_kernel_name() << ": " << fen;
                cases++;
            }
            // Without a minimum count, a missing or empty reference file would pass with nothing
            // compared.
            EXPECT_GE(cases, 5) << ref.first;
        }
}

// Walks random trees (a few children per node, so that entries are also
// brought up to date from a sibling's) and compares every node's
// accumulator with a full refresh.
struct Walk {
    // KINDS is the number of kinds and sizes the counters; the others serve as bit positions in
    // kinds_of.
    enum Kind { CASTLE, EN_PASSANT, PROMOTION, DROP, CAPTURE, DEMOTION, KINDS };
    // Each Walk starts from the same seed, so a failing tree can be walked again.
    std::mt19937 rng{7};
    int seen[KINDS] = {};

    // The kinds of special move m is (a bit each).
    static int kinds_of(const Move& m) {
        // Call this before the move is made: the demotion test looks up the piece still standing
        // on the target square. Kinds combine, so a promotion that captures an unpromoted piece
        // gives 1 << 2 | 1 << 4 = 20. A from square of 0 marks a drop.
        int k = 0;
        if (m.castled) k |= 1 << CASTLE;
        if (m.ep) k |= 1 << EN_PASSANT;
        if (m.from && m.promoted) k |= 1 << PROMOTION;
        if (!m.from) k |= 1 << DROP;
        if (m.captured != EMPTY) k |= 1 << CAPTURE;
        if (m.from && m.captured != EMPTY && squares[m.target] && is_promoted[squares[m.target]]) k |= 1 << DEMOTION;
        return k;
    }

    void visit(int depth) {
        // The comparison precedes the depth test, so leaves are checked too. With three children
        // at most and a depth of 5, a walk visits up to 1 + 3 + 9 + 27 + 81 + 243 = 364 nodes.
        ASSERT_EQ(nnue_evaluate(), nnue_evaluate_fresh());
        ASSERT_TRUE(nnue_accumulator_is_fresh()) << "ply " << ply;
        if (depth == 0) return;
        Move list[MAX_MOVES];
        // Suicide has no check, so the question is not asked there.
        const int checked = variant == SUICIDE ? 0 : in_check();
        const int n = gen_rule_moves(list, checked);
        std::vector<int> legal;
        for (int i = 0; i < n; i++) {
            // Legality is judged on the position after the move, so each candidate is played and
            // taken back, the illegal ones included.
            make_move(list, i);
            if (check_legal(list, i, checked)) legal.push_back(i);
            unmake_move(list, i);
        }
        std::shuffle(legal.begin(), legal.end(), rng);
        // One move of each special kind first, when there are any, so each
        // tree meets them; then the others in random order.
        std::vector<int> picks;
        int covered = 0;
        for (int kind = 0; kind < KINDS; kind++)
            for (int i : legal)
                if ((kinds_of(list[i]) >> kind & 1) && !(covered >> kind & 1) &&
                    std::find(picks.begin(), picks.end(), i) == picks.end()) {
                    picks.push_back(i);
                    // Marks all the kinds this move has, so a capturing promotion settles both and
                    // no second pick is spent on either.
                    covered |= kinds_of(list[i]);
                    break;
                }
        // Only three picks are followed. Without this shuffle the kinds that come first in the
        // enum would win those places whenever more than three were available.
        std::shuffle(picks.begin(), picks.end(), rng);
        for (int i : legal)
            if (std::find(picks.begin(), picks.end(), i) == picks.end()) picks.push_back(i);
        for (size_t k = 0; k < picks.size() && k < 3; k++) {
            // Read before make_move, since kinds_of needs the board as it was.
            const int kinds = kinds_of(list[picks[k]]);
            for (int kind = 0; kind < KINDS; kind++) seen[kind] += kinds >> kind & 1;
            make_move(list, picks[k]);
            visit(depth - 1);
            unmake_move(list, picks[k]);
            // A fatal assertion returns only from the visit it occurs in. This check stops the
            // callers as well, after the move has been taken back.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
};

TEST_F(NnueTest, IncrementalAccumulatorEqualsFullRefresh) {
    struct Case {
        Variant v;
        const char* fen;
        // An empty list asks for no particular kind; the walk still compares the accumulators.
        std::vector<Walk::Kind> expected;  // kinds of move the walk must meet
    };
    const Case cases[] = {
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {Walk::CASTLE}},
        {NORMAL, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {Walk::EN_PASSANT}},
        {NORMAL, "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", {Walk::PROMOTION, Walk::CAPTURE}},
        {NORMAL, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {}},
        // Drops, captures into the hands, castling with pieces in hand.
        {CRAZYHOUSE, "r3k2r/ppp2ppp/2n5/3pp3/1b6/2N2N2/PPP2PPP/R1BQK2R[BNPPbnp] w KQkq - 0 9",
         {Walk::DROP, Walk::CAPTURE, Walk::CASTLE}},
        // Promotions, and promoted pieces captured back into a hand as pawns.
        {CRAZYHOUSE, "1n2k3/P1P5/8/3q4/3Q~4/8/5p1p/4KN1N[Pp] w - - 0 1",
         {Walk::PROMOTION, Walk::DEMOTION, Walk::DROP}},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3[QRRBBNNPPPPPPPPPPqrrbbnnpppppppp] b - - 0 40", {Walk::DROP}},
        {SUICIDE, "rnbqkbnr/pppp1ppp/8/4p3/3P4/8/PPP1PPPP/RNBQKBNR w - - 0 2", {Walk::CAPTURE}},
        {SUICIDE, "8/P7/8/8/8/8/1p6/8 w - - 0 1", {Walk::PROMOTION}},
        {LOSERS, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {Walk::CAPTURE}},
        {LOSERS, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", {Walk::CASTLE}},
    };
    for (const Case& c : cases) {
        // A new Walk per case resets both the random sequence and the counters, so the kinds seen
        // belong to this position alone.
        Walk w;
        at_root(c.fen, c.v);
        w.visit(5);
        ASSERT_FALSE(HasFatalFailure()) << c.fen;
        // Guards the test itself: a tree that never met the move it was chosen for would otherwise
        // pass unnoticed.
        for (Walk::Kind k : c.expected) EXPECT_GT(w.seen[k], 0) << c.fen << ": move kind " << k;
    }
}

TEST_F(NnueTest, MirroredPositionScoresTheSame) {
    const std::pair<Variant, const char*> cases[] = {
        {NORMAL, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {NORMAL, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {NORMAL, "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"},
        {NORMAL, "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
        {CRAZYHOUSE, "r2qk2r/ppp2ppp/2n5/3pp3/1b6/2N2N2/PPP2PPP/R1BQK2R[BNPPPbnp] w KQkq - 0 9"},
        {CRAZYHOUSE, "r3k2r/8/8/8/8/8/8/R3K2R[PPPPPPPPPNq] w KQkq - 0 20"},
        {CRAZYHOUSE, "4k3/8/8/8/8/8/8/4K3[QRRBBNNPPPPPPPPPPqrrbbnnppp] b - - 0 40"},
    };
    for (const auto& c : cases) {
        at_root(c.second, c.first);
        // The score is from the side to move's view. The mirror also swaps the side to move, so
        // the two scores must be equal, not negated.
        const int s = nnue_evaluate();
        const std::string m = mirror_fen(c.second);
        at_root(m.c_str(), c.first);
        EXPECT_EQ(nnue_evaluate(), s) << c.second << " / " << m;
    }
}

TEST_F(NnueTest, DamagedOrMismatchedFilesAreRefusedAndTheLoadedNetworkKept) {
    at_root("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    // The board stays on this normal-chess position throughout, so the same score after each
    // refusal shows that normal's weights were not touched.
    const int before = nnue_evaluate_fresh();
    const std::vector<unsigned char> good = read_bytes(FIXTURE_NET);
    ASSERT_GT(good.size(), 64u);
    const std::vector<unsigned char> zh_good = read_bytes(ZH_FIXTURE_NET);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* reason;
        Variant v = NORMAL;  // the rule set it is loaded for
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.end() - 100), "size"});
    auto magic = good;
    // Not resealed, so the checksum is wrong as well; the expected reason therefore requires the
    // magic to be tested before it.
    magic[0] = 'X';
    cases.push_back({"magic", magic, "not a network"});
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    cases.push_back({"flipped", flipped, "checksum"});
    auto rules = good;
    // The format number is at offset 4 and the rule set at 8. Resealing keeps the checksum valid,
    // so the refusal has to come from the changed field.
    put_u32(rules, 8, CRAZYHOUSE);
    reseal(rules);
    cases.push_back({"rules", rules, "rule set"});
    auto version = good;
    put_u32(version, 4, 99);
    reseal(version);
    cases.push_back({"version", version, "format"});
    // Hand inputs belong to format 2 and only there.
    auto hands_as_1 = zh_good;
    put_u32(hands_as_1, 4, NNUE_FORMAT);
    reseal(hands_as_1);
    cases.push_back({"hands_as_1", hands_as_1, "shape", CRAZYHOUSE});
    auto squares_as_2 = good;
    put_u32(squares_as_2, 4, NNUE_FORMAT_HANDS);
    reseal(squares_as_2);
    cases.push_back({"squares_as_2", squares_as_2, "shape"});
    cases.push_back({"zh_for_normal", zh_good, "rule set"});
    cases.push_back({"normal_for_zh", good, "rule set", CRAZYHOUSE});
    // Bughouse shares crazyhouse's slot, and a normal network must be refused there too.
    cases.push_back({"normal_for_bughouse", good, "rule set", BUGHOUSE});
    cases.push_back({"zh_for_suicide", zh_good, "rule set", SUICIDE});
    auto zh_flipped = zh_good;
    zh_flipped[zh_good.size() - 40] ^= 0x01;
    cases.push_back({"zh_flipped", zh_flipped, "checksum", CRAZYHOUSE});
    auto shape = good;
    put_u32(shape, 16, 12);
    reseal(shape);
    cases.push_back({"shape", shape, "shape"});
    auto inputs = good;
    put_u32(inputs, 12, 769);
    reseal(inputs);
    cases.push_back({"inputs", inputs, "shape"});
    auto big = good;  // an output bias that could overflow the 32-bit sum
    // The last four bytes are the checksum and the four before them the bias, set here to the
    // largest signed 32-bit value, to which nothing positive can be added.
    put_u32(big, good.size() - 8, 0x7fffffffu);
    reseal(big);
    cases.push_back({"overflow", big, "too large"});

    const std::string dir = ::testing::TempDir();
    for (const Case& c : cases) {
        const std::string path = dir + "kolvo_nnue_" + c.name + ".nnue";
        write_bytes(path, c.bytes);
        char why[NNUE_REASON_SIZE] = "";
        EXPECT_FALSE(nnue_load(path.c_str(), c.v, why)) << c.name;
        EXPECT_NE(std::string(why).find(path), std::string::npos) << why;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
        // Asks about the slot the load was aimed at, which must still hold its earlier network.
        EXPECT_TRUE(nnue_loaded(c.v)) << c.name;
        EXPECT_EQ(nnue_evaluate_fresh(), before) << c.name;
        std::remove(path.c_str());
    }
    char why[NNUE_REASON_SIZE] = "";
    EXPECT_FALSE(nnue_load((dir + "kolvo_nnue_missing.nnue").c_str(), NORMAL, why));
    EXPECT_NE(std::string(why).find("kolvo_nnue_missing.nnue"), std::string::npos) << why;
}

TEST_F(NnueTest, NetworkEvaluatesOnlyUnderTheModernProfileWithTheOptionOn) {
    at_root("r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1 b - - 0 10");
    const int net = nnue_evaluate_fresh();
    choose_profile("classic");
    EXPECT_FALSE(nnue_active);
    reset_ecache();
    const int hand = eval();
    // If the two evaluations agreed here, the checks below could not tell which one had answered.
    ASSERT_NE(net, hand);
    choose_profile("modern");
    EXPECT_TRUE(nnue_active);
    // The cache is deliberately not reset after the switch, so a hand-written score kept from the
    // classic profile must not be returned.
    EXPECT_EQ(eval(), net);
    use_nnue = 0;
    // Setting use_nnue alone is not enough; nnue_sync brings nnue_active into line with it.
    nnue_sync();
    EXPECT_FALSE(nnue_active);
    reset_ecache();
    EXPECT_EQ(eval(), hand);
    use_nnue = 1;
    nnue_sync();
    EXPECT_EQ(eval(), net);
    // Each rule set by its own network; bughouse shares crazyhouse's,
    // giveaway suicide's.
    const std::pair<Variant, int> rules[] = {{CRAZYHOUSE, 0}, {BUGHOUSE, 0}, {SUICIDE, 0}, {SUICIDE, 1}, {LOSERS, 0}};
    for (const auto& r : rules) {
        at_root("r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1[Pn] b - - 0 10", r.first);
        giveaway = r.second;
        // The two suicide entries differ only in the giveaway flag, so a cached score could answer
        // for the second.
        reset_ecache();
        const int own = nnue_evaluate_fresh();
        EXPECT_EQ(eval(), own) << r.first;
        if (r.first == CRAZYHOUSE) {
            EXPECT_NE(own, net);
        } else if (r.first == SUICIDE || r.first == LOSERS) {
            EXPECT_EQ(own, net);  // the normal fixture's weights
        }
    }
    giveaway = 0;
    // A bare king in losers has decided the game: the network does not hide it.
    at_root("4k3/8/8/8/8/8/3P4/4K3 w - - 0 40", LOSERS);
    reset_ecache();
    EXPECT_EQ(eval(), losers_eval());
    EXPECT_TRUE(is_mate_score(eval())) << eval();
    // Without its network a rule set is evaluated by hand.
    nnue_unload();
    at_root("r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1[Pn] b - - 0 10", CRAZYHOUSE);
    reset_ecache();
    EXPECT_EQ(eval(), zh_eval());
}

// A rule set's file is read the first time the rule set is evaluated under
// the modern profile; a refused one is named once and the hand-written
// evaluation used for that rule set only.
TEST_F(NnueTest, FirstUseReadsTheRuleSetsFileAndNamesARefusedOneOnce) {
    const std::string dir = ::testing::TempDir() + "kolvo_nnue_first_use";
    // Starts from an empty directory, clearing anything an interrupted run left behind.
    ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The rule set's file is looked up by its bare name, so the test works inside its own
    // directory.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::vector<unsigned char> damaged = read_bytes(ZH_FIXTURE_NET);
    // One flipped bit without resealing, so the file fails on its checksum.
    damaged[100] ^= 0x10;
    write_bytes("crazyhouse.nnue", damaged);
    const char* fen = "r2qk2r/ppp2ppp/2n5/3pp3/1b6/2N2N2/PPP2PPP/R1BQK2R[BNPPPbnp] w KQkq - 0 9";
    choose_profile("modern");
    // SetUp has already filled this slot; it must be forgotten for the next evaluation to count as
    // first use.
    nnue_forget(CRAZYHOUSE);
    at_root(fen, CRAZYHOUSE);
    testing::internal::CaptureStdout();
    reset_ecache();
    const int first = eval();
    // Forces a second real evaluation instead of a cached answer, which shows that the refusal is
    // not reported again.
    reset_ecache();
    const int second = eval();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first, zh_eval());
    EXPECT_EQ(second, first);
    EXPECT_NE(out.find("crazyhouse.nnue"), std::string::npos) << out;
    EXPECT_NE(out.find("checksum"), std::string::npos) << out;
    // The first and last occurrence coincide only if the name was printed exactly once.
    EXPECT_EQ(out.find("crazyhouse.nnue"), out.rfind("crazyhouse.nnue")) << out;
    EXPECT_TRUE(nnue_loaded(NORMAL));  // the other rule sets keep theirs

    write_bytes("crazyhouse.nnue", read_bytes(ZH_FIXTURE_NET));
    // Also clears the remembered refusal, so the repaired file gets read.
    nnue_forget(BUGHOUSE);  // the same slot
    at_root(fen, CRAZYHOUSE);
    testing::internal::CaptureStdout();
    reset_ecache();
    const int with_net = eval();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(with_net, nnue_evaluate_fresh());
    EXPECT_NE(with_net, zh_eval());
    // The working directory belongs to the whole process, so it is restored before the directory
    // is removed.
    ASSERT_EQ(chdir(cwd), 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
