#include "search/timecontrol.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/input.h"
#include "position/board.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/ucisearch.h"

int xboard_mode;
int ponder_enabled;
int pondering;
int analyze_mode;
int move_requested;
int moves_per_tc = 40;
int tc_minutes = 5;
int tc_seconds;
int tc_increment;
int time_left = 30000;
int opp_time_left;
int fixed_move_time;
int time_bank;
int max_depth = 40;

TimeStamp search_start;
int time_budget;

TimeStamp read_clock() {
    TimeStamp t;
    wall_clock(&t.seconds, &t.milliseconds);
    return t;
}

int elapsed_cs(TimeStamp now, TimeStamp then) {
    return static_cast<int>((now.seconds - then.seconds) * 100 +
                            (now.milliseconds - then.milliseconds) / 10);
}

void bank_time(long long cs) {
    long long sum = static_cast<long long>(time_bank) + cs;
    if (sum > TIME_BANK_LIMIT) sum = TIME_BANK_LIMIT;
    if (sum < -TIME_BANK_LIMIT) sum = -TIME_BANK_LIMIT;
    time_bank = static_cast<int>(sum);
}

int allocate_time() {
    double t;
    if (moves_per_tc != 0) {
        double share = (100.0 * tc_seconds + 6000.0 * tc_minutes) / moves_per_tc;
        t = share - 100;
        // At fast controls the one-second reserve would leave no time at all;
        // keep at least half the share, and never plan past half the clock.
        if (t < 0.5 * share) t = 0.5 * share;
        if (t > 0.5 * time_left) t = time_left > 0 ? 0.5 * time_left : 0;
        if (time_bank != 0) {
            t += 0.7 * time_bank;
            time_bank = static_cast<int>(time_bank - 0.7 * time_bank);
        }
    } else {
        double d = 20;
        double base = 6000.0 * tc_minutes + 100.0 * tc_seconds;
        if (((tc_minutes < 6 && tc_increment == 0) || time_left < 0.8 * base) && xboard_mode != 0) {
            double diff = static_cast<double>(opp_time_left) - time_left;
            if (diff > 0.2 * opp_time_left) d = 40;
            else if (diff > 0.1 * opp_time_left) d = 30;
            else if (diff > 0.05 * opp_time_left) d = 25;
        }
        if (variant == SUICIDE) {
            d -= 10;
        } else if (variant == LOSERS) {
            d -= 5;
        } else if (xboard_mode != 0) {
            double diff = static_cast<double>(time_left) - opp_time_left;
            if (diff > 0.2 * time_left) d -= 10;
            else if (diff > 0.1 * time_left) d -= 5;
        }
        t = time_left / d;
        if (tc_increment != 0) {
            double rem = time_left - t;
            if (rem - tc_increment > 500) t += tc_increment;
            else if (rem - (2.0 / 3.0) * tc_increment > 100) t += (2.0 / 3.0) * tc_increment;
        }
    }
    if (variant == BUGHOUSE) {
        t *= 0.25;
        if (opp_time_left > time_left || opp_time_left < 1500) t *= 0.5;
    }
    if (t > TIME_BANK_LIMIT) t = TIME_BANK_LIMIT;
    return static_cast<int>(t);
}

int poll_console_input;

namespace {

// Drops the line end right after a consumed "?" or ".", when it is there
// already (never waits for it).
void drop_line_end() {
    if (!input_waiting(stdin)) return;
    int c = std::fgetc(stdin);
    if (c == '\r' && input_waiting(stdin)) c = std::fgetc(stdin);
    if (c != '\n' && c != '\r' && c != EOF) std::ungetc(c, stdin);
}

// In crazyhouse and bughouse the search goes on through the lines that
// come often and leave the game and the position as they are: hands,
// partner tells, clocks, pings (answered after the move), draw offers, "go"
// and the thinking and pondering switches. Any other line stops it.
bool passes_lines_by() { return !pondering && drops_played(variant); }

bool line_passes_by(const char* line) {
    // Each word as the command table matches it: as the start of the line,
    // or as the whole line.
    static const struct {
        const char* word;
        bool whole_line;
    } LINES[] = {{"holding", false}, {"ptell", false}, {"time", false}, {"otim", false},
                 {"ping", false},    {"draw", true},   {"go", true},    {"post", true},
                 {"nopost", true},   {"easy", true},   {"hard", true}};
    if (!passes_lines_by()) return false;
    if (line[0] == '\0') return true;
    for (const auto& l : LINES) {
        size_t i = 0;
        while (l.word[i] && (line[i] == l.word[i] || line[i] == l.word[i] - 'a' + 'A')) i++;
        if (!l.word[i] && (!l.whole_line || line[i] == '\0')) return true;
    }
    return false;
}

// 1 when the held lines must stop the search: one of them stops it, or no
// place is left to hold the next.
int held_lines_stop() {
    if (held_line_count() == HELD_LINES) return 1;
    for (int i = 0; i < held_line_count(); i++)
        if (!line_passes_by(held_line_at(i))) return 1;
    return 0;
}

}  // namespace

int input_polled() {
    if (xboard_mode != 0) return 1;
    if (!poll_console_input) return 0;
    return analyze_mode || input_is_terminal(stdin);
}

int input_pending() {
    if (uci_mode) return uci_poll();
    if (!input_polled()) return 0;
    if (held_lines_stop()) return 1;
    if (!input_waiting(stdin)) return 0;
    int c = std::fgetc(stdin);
    if (c == '?') {
        move_requested = 1;
        drop_line_end();
        return 1;
    }
    if (c == '.') {
        drop_line_end();
        long e = elapsed_cs(read_clock(), search_start);
        if (xboard_mode == 1)
            std::printf("stat01: %ld %ld %d %d %d\n", e, static_cast<long>(node_count), iter_depth,
                        root_moves_left, legal_root_moves);
        else
            std::printf("stat01: %ld %ld %d %d %d %s\n", e, static_cast<long>(node_count), iter_depth,
                        root_moves_left, legal_root_moves, root_move_text);
        return 0;
    }
    // End of input stops only a ponder or analysis search, which has no end
    // of its own: a search for a move completes, and the loop then reads it.
    if (c == EOF) return pondering;
    std::ungetc(c, stdin);
    // The whole line is held for the command loop; the next poll reads the
    // line after it.
    char line[LINE_SIZE];
    read_line(stdin, line, LINE_SIZE);
    hold_line_last(line);
    return held_lines_stop();
}
