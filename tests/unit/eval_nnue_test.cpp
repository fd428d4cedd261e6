// The learned evaluation: the trainer's integer reference, incremental
// accumulators against a full refresh, colour symmetry, refused files, and
// the switch between the network and the hand-written evaluation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "eval/nnue.h"
#include "search_setup.h"
#include "position/attacks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "search/search.h"

namespace {

const std::string FIXTURE_DIR = std::string(KOLVO_SOURCE_DIR) + "/tests/fixtures/nnue/";
const std::string FIXTURE_NET = FIXTURE_DIR + "fixture.nnue";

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
    uint32_t h = 2166136261u;
    for (size_t i = 0; i + 4 < b.size(); i++) {
        h ^= b[i];
        h *= 16777619u;
    }
    for (int k = 0; k < 4; k++) b[b.size() - 4 + k] = static_cast<unsigned char>(h >> (8 * k));
}

void put_u32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<unsigned char>(v >> (8 * k));
}

// The position with colours exchanged and the board turned by rank.
std::string mirror_fen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep, half, full;
    in >> placement >> side >> castling >> ep >> half >> full;
    std::vector<std::string> ranks;
    std::stringstream ps(placement);
    for (std::string r; std::getline(ps, r, '/');) ranks.push_back(r);
    std::string out;
    for (size_t i = ranks.size(); i-- > 0;) {
        for (char c : ranks[i]) out += std::isalpha(static_cast<unsigned char>(c)) ? (std::isupper(c) ? std::tolower(c) : std::toupper(c)) : c;
        if (i) out += '/';
    }
    std::string cas;
    for (char c : castling) cas += c == '-' ? '-' : (std::isupper(c) ? std::tolower(c) : std::toupper(c));
    std::string rights;  // white's rights first
    for (char c : std::string("KQkq"))
        if (cas.find(c) != std::string::npos) rights += c;
    if (rights.empty()) rights = "-";
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return out + " " + (side == "w" ? "b" : "w") + " " + rights + " " + ep + " " + half + " " + full;
}

class NnueTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        char why[NNUE_REASON_SIZE];
        ASSERT_TRUE(nnue_load(FIXTURE_NET.c_str(), NORMAL, why)) << why;
    }
    void TearDown() override {
        nnue_unload();
        use_nnue = 1;
        choose_profile("classic");
        EvalTest::TearDown();
    }
    static void at_root(const char* fen) {
        setup(NORMAL, fen);
        ply = 1;
        nnue_reset_stack();
    }
};

// Both kernel sets (the generic one and the processor's fastest).
TEST_F(NnueTest, IntegerScoresEqualTheTrainersReference) {
    for (int fast = 0; fast < 2; fast++) {
        nnue_choose_kernels(fast);
        std::ifstream f(FIXTURE_DIR + "fixture_expected.txt");
        std::string line;
        int cases = 0;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            const size_t bar = line.find('|');
            ASSERT_NE(bar, std::string::npos) << line;
            const std::string fen = line.substr(0, bar);
            const int expected = std::stoi(line.substr(bar + 1));
            at_root(fen.c_str());
            EXPECT_EQ(nnue_evaluate(), expected) << nnue_kernel_name() << ": " << fen;
            EXPECT_EQ(nnue_evaluate_fresh(), expected) << nnue_kernel_name() << ": " << fen;
            cases++;
        }
        EXPECT_GE(cases, 5);
    }
}

// Walks random trees (a few children per node, so that entries are also
// brought up to date from a sibling's) and compares every node's
// accumulator with a full refresh.
struct Walk {
    std::mt19937 rng{7};
    int castles = 0, en_passant = 0, promotions = 0, captures_seen = 0, nodes = 0;

    void visit(int depth) {
        nodes++;
        ASSERT_EQ(nnue_evaluate(), nnue_evaluate_fresh());
        ASSERT_TRUE(nnue_accumulator_is_fresh()) << "ply " << ply;
        if (depth == 0) return;
        Move list[MAX_MOVES];
        const int checked = in_check();
        gen_moves(list);
        const int n = num_moves;
        std::vector<int> legal;
        for (int i = 0; i < n; i++) {
            make_move(list, i);
            if (check_legal(list, i, checked)) legal.push_back(i);
            unmake_move(list, i);
        }
        // Special moves first, when there are any, so each tree meets them.
        std::vector<int> picks;
        for (int i : legal)
            if (list[i].castled || list[i].ep || (list[i].from && list[i].promoted)) picks.push_back(i);
        std::shuffle(legal.begin(), legal.end(), rng);
        for (int i : legal) picks.push_back(i);
        for (size_t k = 0; k < picks.size() && k < 3; k++) {
            const Move& m = list[picks[k]];
            castles += m.castled != 0;
            en_passant += m.ep != 0;
            promotions += m.from != 0 && m.promoted != 0;
            captures_seen += m.captured != EMPTY;
            make_move(list, picks[k]);
            visit(depth - 1);
            unmake_move(list, picks[k]);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
};

TEST_F(NnueTest, IncrementalAccumulatorEqualsFullRefresh) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",  // castling both ways
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",       // en passant
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",                             // promotions, captures
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    Walk w;
    for (const char* fen : fens) {
        at_root(fen);
        w.visit(5);
        ASSERT_FALSE(HasFatalFailure()) << fen;
    }
    EXPECT_GT(w.castles, 0);
    EXPECT_GT(w.en_passant, 0);
    EXPECT_GT(w.promotions, 0);
    EXPECT_GT(w.captures_seen, 0);
}

TEST_F(NnueTest, MirroredPositionScoresTheSame) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    };
    for (const char* fen : fens) {
        at_root(fen);
        const int s = nnue_evaluate();
        const std::string m = mirror_fen(fen);
        at_root(m.c_str());
        EXPECT_EQ(nnue_evaluate(), s) << fen << " / " << m;
    }
}

TEST_F(NnueTest, DamagedOrMismatchedFilesAreRefusedAndTheLoadedNetworkKept) {
    at_root("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const int before = nnue_evaluate_fresh();
    const std::vector<unsigned char> good = read_bytes(FIXTURE_NET);
    ASSERT_GT(good.size(), 64u);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "too short"});
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.end() - 100), "size"});
    auto magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic, "not a network"});
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    cases.push_back({"flipped", flipped, "checksum"});
    auto rules = good;
    put_u32(rules, 8, CRAZYHOUSE);
    reseal(rules);
    cases.push_back({"rules", rules, "rule set"});
    auto version = good;
    put_u32(version, 4, NNUE_FORMAT + 1);
    reseal(version);
    cases.push_back({"version", version, "format"});
    auto shape = good;
    put_u32(shape, 16, 12);
    reseal(shape);
    cases.push_back({"shape", shape, "shape"});
    auto inputs = good;
    put_u32(inputs, 12, 769);
    reseal(inputs);
    cases.push_back({"inputs", inputs, "shape"});
    auto big = good;  // an output bias that could overflow the 32-bit sum
    put_u32(big, good.size() - 8, 0x7fffffffu);
    reseal(big);
    cases.push_back({"overflow", big, "too large"});

    const std::string dir = ::testing::TempDir();
    for (const Case& c : cases) {
        const std::string path = dir + "kolvo_nnue_" + c.name + ".nnue";
        write_bytes(path, c.bytes);
        char why[NNUE_REASON_SIZE] = "";
        EXPECT_FALSE(nnue_load(path.c_str(), NORMAL, why)) << c.name;
        EXPECT_NE(std::string(why).find(path), std::string::npos) << why;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(nnue_loaded());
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
    ASSERT_NE(net, hand);
    choose_profile("modern");
    EXPECT_TRUE(nnue_active);
    EXPECT_EQ(eval(), net);
    use_nnue = 0;
    nnue_sync();
    EXPECT_FALSE(nnue_active);
    reset_ecache();
    EXPECT_EQ(eval(), hand);
    use_nnue = 1;
    nnue_sync();
    EXPECT_EQ(eval(), net);
    // Other rule sets keep their own evaluations.
    setup(CRAZYHOUSE, "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1P2PN2/PB1NBPPP/R2Q1RK1 b - - 0 10");
    reset_ecache();
    EXPECT_EQ(eval(), zh_eval());
}

}  // namespace
