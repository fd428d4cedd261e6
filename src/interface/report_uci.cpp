#include <cstdio>

#include "interface/report.h"
#include "interface/uci_input.h"
#include "position/notation.h"
#include "search/report.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

// Table slots sampled for "hashfull".
constexpr uint32_t HASHFULL_SAMPLE = 500;

long elapsed_ms() {
    const TimeStamp now = read_clock();
    return (now.seconds - search_start.seconds) * 1000 + (now.milliseconds - search_start.milliseconds);
}

// Entries in use per thousand, over the first slots of the two main tables.
int hashfull() {
    const uint32_t n = tt_slots < HASHFULL_SAMPLE ? tt_slots : HASHFULL_SAMPLE;
    if (n == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; i++) used += (tt_lines[i].deep.flags != 0) + (tt_lines[i].always.flags != 0);
    return static_cast<int>(used * 1000 / (2 * n));
}

// The last full info line of the search (an iteration or a root move that
// raised alpha): what the final line repeats, with the figures of the end.
struct LastLine {
    bool sent;
    long nodes;
    int depth, seldepth;
    Move first;  // the variation's first move
    char score[32];
    char pv[PV_TEXT_SIZE * 2];
};
LastLine last_line;

// The moves of the line (only, else pv_table row 1) in UCI's coordinates,
// each after a blank; returns their number.
int uci_pv_text(char* pv, size_t size, const Move* only) {
    pv[0] = '\0';
    size_t len = 0;
    int moves = 0;
    auto add = [&](const Move& m) {
        char text[MOVE_TEXT_SIZE];
        uci_move_text(text, m);
        int n = std::snprintf(pv + len, size - len, " %s", text);
        if (n > 0 && len + static_cast<size_t>(n) < size) len += static_cast<size_t>(n);
        moves += 1;
    };
    if (only) {
        add(*only);
    } else {
        const int end = pv_len[1] < MAX_PLY ? pv_len[1] : MAX_PLY;
        for (int j = 1; j < end; j++) add(pv_table[1][j]);
    }
    return moves;
}

// multipv 0: a line without a number.
void send_info(int multipv, int score, const char* bound, int moves, const char* pv) {
    char score_text[32];
    uci_score_text(score_text, sizeof score_text, score);
    char line_number[24] = "";
    if (multipv > 0) std::snprintf(line_number, sizeof line_number, " multipv %d", multipv);
    const long ms = elapsed_ms();
    const long nps = ms > 0 ? node_count * 1000 / ms : 0;
    const int seldepth = moves > iter_depth ? moves : iter_depth;
    uci_send("info depth %d seldepth %d%s score %s%s nodes %ld nps %ld time %ld hashfull %d pv%s", iter_depth,
             seldepth, line_number, score_text, bound, node_count, nps, ms, hashfull(), pv);
}

// The line to repeat with the end's figures before "bestmove".
void remember_last_line(int score, int moves, const char* pv) {
    last_line.sent = true;
    last_line.nodes = node_count;
    last_line.depth = iter_depth;
    last_line.seldepth = moves > iter_depth ? moves : iter_depth;
    last_line.first = pv_table[1][1];
    uci_score_text(last_line.score, sizeof last_line.score, score);
    std::snprintf(last_line.pv, sizeof last_line.pv, "%s", pv);
}

// An info line for the current iteration; bound is "" or " lowerbound" or
// " upperbound"; only, when not null, is the one root move to show as the
// variation (otherwise the principal variation).
void print_uci_info(int score, const char* bound, const Move* only) {
    char pv[PV_TEXT_SIZE * 2];
    const int moves = uci_pv_text(pv, sizeof pv, only);
    // The line after an iteration repeats the one of its last root move.
    static long last_nodes = -1;
    static int last_depth, last_score, last_moves;
    if (node_count == last_nodes && iter_depth == last_depth && score == last_score && moves == last_moves &&
        bound[0] == '\0')
        return;
    last_nodes = bound[0] ? -1 : node_count;
    last_depth = iter_depth;
    last_score = score;
    last_moves = moves;
    send_info(0, score, bound, moves, pv);
    if (!bound[0] && !only && moves > 0) remember_last_line(score, moves, pv);
}

// The info line of the k-th best root move ("multipv k"), its variation in
// pv_table row 1.
void print_uci_line_of_many(int k, int score) {
    char pv[PV_TEXT_SIZE * 2];
    const int moves = uci_pv_text(pv, sizeof pv, nullptr);
    send_info(k, score, "", moves, pv);
    if (k == 1 && moves > 0) remember_last_line(score, moves, pv);
}

}  // namespace

void print_uci_final_info(const Move& best) {
    const bool same_line = last_line.sent && same_move(last_line.first, best);
    // Nothing was searched (a book move, the only move), or the last line
    // already tells the end.
    if (node_count == 0 || (same_line && node_count == last_line.nodes)) return;
    const long ms = elapsed_ms();
    const long nps = ms > 0 ? node_count * 1000 / ms : 0;
    if (same_line) {
        uci_send("info depth %d seldepth %d score %s nodes %ld nps %ld time %ld hashfull %d pv%s", last_line.depth,
                 last_line.seldepth, last_line.score, node_count, nps, ms, hashfull(), last_line.pv);
        return;
    }
    // A move no line showed (the search stopped before one): no score to tell.
    char text[MOVE_TEXT_SIZE];
    uci_move_text(text, best);
    const int depth = completed_depth > 0 ? completed_depth : 1;
    uci_send("info depth %d nodes %ld nps %ld time %ld hashfull %d pv %s", depth, node_count, nps, ms, hashfull(),
             text);
}

namespace {

// Info lines on uci_out; the chat, the status line and the result claims
// of the console and xboard are not written.
class UciReporter : public Reporter {
public:
    void best_line(int score) override { print_uci_info(score, "", nullptr); }
    void bound_line(int score, Move* move, LineBound kind) override {
        print_uci_info(score, kind == LINE_FAIL_LOW ? " upperbound" : " lowerbound", move);
    }
    void line_of_many(int k, int score) override { print_uci_line_of_many(k, score); }
    // A line met in the table of an earlier one shows the table's variation.
    bool lines_take_table_moves() const override { return true; }
    void book_move(const Move& m) override {
        char text[MOVE_TEXT_SIZE];
        uci_move_text(text, m);
        uci_send("info string book move %s", text);
    }
};

UciReporter uci_reporter;

}  // namespace

void uci_forget_last_line() { last_line.sent = false; }

void use_uci() {
    xboard_mode = 2;
    reporter = &uci_reporter;
    program_attached = 1;
    clock_rules.opponent_clock = 1;
    clock_rules.fixed_time_whole = 1;
    clock_rules.moves_to_go_sent = 1;
    search_input_poll = uci_poll;
}
