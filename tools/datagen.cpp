// Self-play for training data: Kolvo plays itself with the modern profile at
// a fixed depth per move and writes quiet positions with their search score
// and the game's result.
//
// Usage: kolvo_datagen OUT.bin [--games N] [--depth D] [--seed S]
//                      [--openings FILE.epd] [--net FILE.nnue]
//                      [--variant normal|crazyhouse|suicide|giveaway|losers]
//                      [--forced 0|1]
//
// Without --net the modern profile evaluates by hand; with it, by that
// network (the next generation's data).
//
// Each game starts from the start position or (half the games, when an EPD
// file is given) a line of it, followed by random legal plies (8 or 9 from the
// start, 2 or 3 after an EPD line), and is played on to its end by the rule
// set's own rules (no legal move, losers' bare king, repetition, fifty moves)
// or to an adjudication. Positions in check, whose best move is a capture or
// a promotion, or whose score is a mate score are skipped; where captures are
// compulsory (suicide, giveaway, losers) the best move is then a capture, so
// such positions are skipped too, unless --forced 1 is given: then a
// position whose every legal move is a capture is written (the suicide and
// losers searches evaluate such positions at their horizon).
//
// Record format (32 bytes, little-endian), appended to OUT.bin:
//   0  uint64 occupancy, bit i set when square i holds a piece (a1 = 0,
//             b1 = 1, ..., h8 = 63)
//   8  uint8[16] pieces, one nibble per occupied square in increasing square
//             order, low nibble first: colour * 6 + kind (colour 0 white,
//             1 black; kind 0..5 = pawn, knight, bishop, rook, queen, king)
//   24 int16  the search's score for the side to move, in centipawns
//   26 uint8  flags: bit 0 black to move; bits 1-2 the game's result for
//             white (0 loss, 1 draw, 2 win); bits 3-5 the rule set (Variant);
//             bit 6 giveaway (suicide played by giveaway's rules)
//   27 uint8[5] hands, one nibble per count (at most 15), low nibble first:
//             white pawn, knight, bishop, rook, queen, then black's
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "eval/crazyhouse.h"
#include "eval/eval.h"
#include "eval/nnue.h"
#include "interface/game.h"
#include "interface/options.h"
#include "interface/report.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/modern.h"
#include "search/output.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

struct Record {
    uint64_t occupancy;
    uint8_t pieces[16];
    int16_t score;
    uint8_t flags;
    uint8_t hands[5];
};
static_assert(sizeof(Record) == 32, "records are 32 bytes");

// Kind 0..5 (pawn, knight, bishop, rook, queen, king) of a piece code.
int kind_of(int p) {
    switch (p) {
    case WPAWN: case BPAWN: return 0;
    case WKNIGHT: case BKNIGHT: return 1;
    case WBISHOP: case BBISHOP: return 2;
    case WROOK: case BROOK: return 3;
    case WQUEEN: case BQUEEN: return 4;
    default: return 5;
    }
}

Record encode(int score) {
    Record r{};
    int n = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int p = board[square_of(sq % 8 + 1, sq / 8 + 1)];
        if (p == EMPTY || p == FRAME || n >= 32) continue;
        r.occupancy |= uint64_t{1} << sq;
        const int code = (is_white_piece(p) ? 0 : 6) + kind_of(p);
        r.pieces[n / 2] |= static_cast<uint8_t>(code << (4 * (n % 2)));
        n++;
    }
    r.score = static_cast<int16_t>(score);
    r.flags = static_cast<uint8_t>((white_to_move ? 0 : 1) | (static_cast<int>(variant) << 3) | (giveaway ? 64 : 0));
    static const int HAND[5] = {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN};
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < 5; k++) {
            int count = holding[c][HAND[k] + c];
            if (count > 15) count = 15;
            if (count < 0) count = 0;
            const int i = c * 5 + k;
            r.hands[i / 2] |= static_cast<uint8_t>(count << (4 * (i % 2)));
        }
    return r;
}

// The legal moves of the position.
int legal_moves(Move* out) {
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    int n = 0;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        if (check_legal(list, i, checked)) out[n++] = list[i];
        unmake_move(list, i);
    }
    return n;
}

// Only kings, or kings and one minor piece (normal chess: no mate left).
bool bare_material() {
    if (variant != NORMAL) return false;
    int minors = 0;
    for (int sq = 0; sq < 64; sq++) {
        const int p = board[square_of(sq % 8 + 1, sq / 8 + 1)];
        if (p == EMPTY || p == FRAME) continue;
        const int k = kind_of(p);
        if (k == 5) continue;
        if (k == 1 || k == 2) minors++;
        else return false;
    }
    return minors <= 1;
}

// Iterative deepening to depth; the score for the side to move in *score.
Move search_to(int depth, int* score) {
    reset_search_stats();
    max_depth = depth;
    time_budget = 100000000;
    search_start = read_clock();
    compute_phase();
    Move best = dummy_move;
    for (iter_depth = 1; iter_depth <= depth; iter_depth++) {
        root_fail_low = 0;
        best = root_search(-MATE, MATE, iter_depth);
        if (stop_search || game_result != RESULT_NONE) break;
    }
    *score = root_best_score;
    ply = 0;
    return best;
}

std::vector<std::string> read_epd(const char* path) {
    std::vector<std::string> lines;
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "kolvo_datagen: cannot open %s\n", path);
        std::exit(2);
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) {
        // Board, side, castling, en passant: the first four fields.
        std::string s(buf), fen;
        int fields = 0;
        size_t i = 0;
        while (i < s.size() && fields < 4) {
            size_t j = s.find(' ', i);
            if (j == std::string::npos) j = s.size();
            fen += s.substr(i, j - i);
            fen += ' ';
            fields++;
            i = j + 1;
        }
        if (fields == 4) lines.push_back(fen + "0 1");
    }
    std::fclose(f);
    return lines;
}

constexpr int MAX_PLIES = 320;
constexpr int WIN_SCORE = 1500;   // adjudicated a win after WIN_PLIES plies beyond it
constexpr int ZH_WIN_SCORE = 3000;  // crazyhouse scores swing further
constexpr int WIN_PLIES = 6;
constexpr int DRAW_SCORE = 8;     // adjudicated a draw after DRAW_PLIES plies within it
constexpr int DRAW_PLIES = 16;
constexpr int DRAW_FROM = 80;     // from this ply on
constexpr int OPENING_LIMIT = 350;  // games starting further out of balance are dropped

// Plays one game; appends its records to out. Returns the number written.
size_t play_game(std::mt19937_64& rng, const std::vector<std::string>& epd, int depth, const RuleSet& rules,
                 bool keep_forced, FILE* out) {
    const bool from_epd = !epd.empty() && (rng() & 1);
    const char* start = rules.variant == SUICIDE ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"
                                                 : "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* fen = from_epd ? epd[rng() % epd.size()].c_str() : start;
    variant = rules.variant;
    giveaway = rules.giveaway;
    set_piece_values(variant);
    init_game();
    compute_hash();
    if (!read_fen(fen)) return 0;
    ply = 0;
    game_ply = 0;
    hash_history[0] = hash;
    game_result = RESULT_NONE;
    reset_ecache();
    clear_tt();
    clear_qtt();
    clear_search_tables();

    Move moves[MAX_MOVES];
    const int random_plies = (from_epd ? 2 : 8) + static_cast<int>(rng() % 2);
    for (int k = 0; k < random_plies; k++) {
        const int n = legal_moves(moves);
        if (n == 0) return 0;
        record_game_move(moves[rng() % n], "");
    }

    std::vector<Record> recs;
    int result = -1;  // for white: 0 loss, 1 draw, 2 win
    int win_run = 0, win_side = 0, draw_run = 0;
    const int win_score = variant == CRAZYHOUSE ? ZH_WIN_SCORE : WIN_SCORE;
    for (int plies = 0;; plies++) {
        if (losers_bare_king()) {
            result = losers_bare_king_winner() == WHITE ? 2 : 0;
            break;
        }
        const int n = legal_moves(moves);
        if (n == 0) {
            const int outcome = no_move_outcome();  // for the side to move
            result = outcome == 0 ? 1 : (outcome > 0) == (white_to_move != 0) ? 2 : 0;
            break;
        }
        if (plies >= MAX_PLIES || fifty >= 100 || bare_material()) {
            result = 1;
            break;
        }
        int score = 0;
        const Move best = search_to(depth, &score);
        if (game_result == RESULT_REPETITION || game_result == RESULT_FIFTY || game_result == RESULT_DRAW) {
            result = 1;
            break;
        }
        if (plies == 0 && std::abs(score) > OPENING_LIMIT) return 0;
        int index = -1;
        for (int i = 0; i < n; i++)
            if (same_move(moves[i], best)) index = i;
        if (index < 0) break;  // no result: the game's records are dropped
        const int white_score = white_to_move ? score : -score;
        if (std::abs(score) >= win_score) {
            const int side = white_score > 0 ? 1 : -1;
            win_run = side == win_side ? win_run + 1 : 1;
            win_side = side;
            if (win_run >= WIN_PLIES) {
                result = side > 0 ? 2 : 0;
                break;
            }
        } else {
            win_run = 0;
        }
        draw_run = game_ply >= DRAW_FROM && std::abs(score) <= DRAW_SCORE ? draw_run + 1 : 0;
        if (draw_run >= DRAW_PLIES) {
            result = 1;
            break;
        }
        const Move& m = moves[index];
        bool noisy = m.captured != EMPTY || m.ep || (m.from != 0 && m.promoted != 0);
        if (noisy && keep_forced) {
            bool forced = true;
            for (int i = 0; i < n && forced; i++) forced = moves[i].captured != EMPTY || moves[i].ep;
            noisy = !forced;
        }
        const bool checked = variant != SUICIDE && in_check();
        if (!noisy && !checked && !is_mate_score(score) && std::abs(score) < 30000) recs.push_back(encode(score));
        record_game_move(m, "");
    }
    if (result < 0) return 0;
    for (Record& r : recs) r.flags = static_cast<uint8_t>(r.flags | (result << 1));
    if (!recs.empty()) std::fwrite(recs.data(), sizeof(Record), recs.size(), out);
    std::fflush(out);
    return recs.size();
}

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    if (argc < 2) {
        std::fprintf(stderr, "usage: kolvo_datagen OUT.bin [--games N] [--depth D] [--seed S] [--openings FILE] [--net FILE]"
                             " [--variant normal|crazyhouse|suicide|giveaway|losers] [--forced 0|1]\n");
        return 2;
    }
    const char* out_path = argv[1];
    long games = 100;
    int depth = 7;
    uint64_t seed = 1;
    const char* openings = nullptr;
    const char* net = nullptr;
    const RuleSet* rules = variant_named("normal");
    bool keep_forced = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--games")) games = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--depth")) depth = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seed")) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--openings")) openings = argv[i + 1];
        else if (!std::strcmp(argv[i], "--net")) net = argv[i + 1];
        else if (!std::strcmp(argv[i], "--forced")) keep_forced = std::atoi(argv[i + 1]) != 0;
        else if (!std::strcmp(argv[i], "--variant") && variant_named(argv[i + 1]) &&
                 !variant_named(argv[i + 1])->play.partner_board)
            rules = variant_named(argv[i + 1]);
        else {
            std::fprintf(stderr, "kolvo_datagen: unknown argument %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
    }
    if (depth < 1 || depth > 30) {
        std::fprintf(stderr, "kolvo_datagen: depth must be 1..30\n");
        return 2;
    }
    const std::vector<std::string> epd = openings ? read_epd(openings) : std::vector<std::string>{};
    FILE* out = std::fopen(out_path, "ab");
    if (!out) {
        std::fprintf(stderr, "kolvo_datagen: cannot write %s\n", out_path);
        return 2;
    }
    // The search's own lines go nowhere.
    char why[NNUE_REASON_SIZE] = "";
    // Any load decides: without --net no network is looked for.
    if (!nnue_load(net ? net : "", rules->variant, why) && net) {
        std::fprintf(stderr, "kolvo_datagen: %s\n", why);
        return 2;
    }
    if (!std::freopen("/dev/null", "w", stdout)) return 2;
    init_zobrist();
    init_zh_tables();
    tt_size = 1 << 18;
    alloc_tt();
    alloc_ecache();
    char option_why[OPTION_REASON_SIZE];
    set_engine_option(FOR_UCI | FOR_XBOARD, "Search", "modern", option_why);
    use_xboard_mode(1);
    post_thinking = 0;
    pondering = 0;
    std::mt19937_64 rng(seed);
    size_t total = 0;
    for (long g = 0; g < games; g++) {
        total += play_game(rng, epd, depth, *rules, keep_forced, out);
        if ((g + 1) % 50 == 0) std::fprintf(stderr, "%s: %ld games, %zu positions\n", out_path, g + 1, total);
    }
    std::fclose(out);
    std::fprintf(stderr, "%s: %ld games, %zu positions\n", out_path, games, total);
    return 0;
}
