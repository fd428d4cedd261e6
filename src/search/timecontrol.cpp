#include "search/timecontrol.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/input.h"
#include "position/board.h"
#include "position/variants.h"
#include "search/report.h"
#include "search/search.h"

ClockRules clock_rules;
int program_attached;
int (*search_input_poll)();
int ponder_enabled;
int pondering;
int ponder_limit;
int analyze_mode;
int move_requested;
int moves_per_tc = 40;
int tc_minutes = 5;
int tc_seconds;
int tc_increment;
int tc_increment_cs;
int time_left = 30000;
int opp_time_left;
int fixed_move_time;
int time_bank;
int max_depth = 40;

TimeStamp search_start;
int time_budget;
int move_overhead_ms;
TimeStamp move_start;
int move_ceiling = MOVE_UNLIMITED;
int pass_time_limit = MOVE_UNLIMITED;
int modern_time_planned;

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
        if (((tc_minutes < 6 && tc_increment == 0) || time_left < 0.8 * base) && clock_rules.opponent_clock) {
            double diff = static_cast<double>(opp_time_left) - time_left;
            if (diff > 0.2 * opp_time_left) d = 40;
            else if (diff > 0.1 * opp_time_left) d = 30;
            else if (diff > 0.05 * opp_time_left) d = 25;
        }
        if (variant == SUICIDE) {
            d -= 10;
        } else if (variant == LOSERS) {
            d -= 5;
        } else if (clock_rules.opponent_clock) {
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
    if (rules().partner_board) {
        t *= 0.25;
        if (opp_time_left > time_left || opp_time_left < 1500) t *= 0.5;
    }
    if (t > TIME_BANK_LIMIT) t = TIME_BANK_LIMIT;
    return static_cast<int>(t);
}

int move_overhead_cs() { return (move_overhead_ms + 9) / 10; }

int less_overhead(int cs) {
    const int overhead = move_overhead_cs();
    return cs - overhead >= 1 ? cs - overhead : 1;
}

int move_ceiling_for(int plan, int fixed, int clock_left) {
    if (fixed) return plan;
    // The reserve never takes the ceiling past three quarters of the clock.
    constexpr int RESERVE_CLOCK_PART = 4;
    constexpr double CLOCK_SHARE = 0.75;
    const int left = clock_left > 0 ? clock_left : 0;
    long long reserve = left / RESERVE_CLOCK_PART;
    if (reserve > plan) reserve = plan;
    const long long most = static_cast<long long>(CLOCK_SHARE * left);
    if (plan + reserve > most) reserve = most > plan ? most - plan : 0;
    const long long ceiling = plan + reserve;
    return ceiling > MOVE_UNLIMITED ? MOVE_UNLIMITED : static_cast<int>(ceiling);
}

int move_time_left(TimeStamp now) {
    if (move_ceiling >= MOVE_UNLIMITED) return MOVE_UNLIMITED;
    return move_ceiling - elapsed_cs(now, move_start);
}

int pass_budget(int budget, int remaining, bool check_after) {
    // The check of the move gets a third of the search's time: a quarter
    // of what is left.
    constexpr double SEARCH_PART = 0.75;
    if (remaining >= MOVE_UNLIMITED) return budget;
    int limit = check_after ? static_cast<int>(SEARCH_PART * remaining) : remaining;
    if (limit < 0) limit = 0;
    return budget < limit ? budget : limit;
}

double iteration_limit(int budget) {
    constexpr double ITERATION_SHARE = 0.7;
    if (clock_rules.fixed_time_whole && fixed_move_time) return budget;
    return ITERATION_SHARE * budget;
}

TimePlan modern_time_plan(int left, int increment, int moves_to_go, int base, int overhead_cs) {
    // Kept on the clock so that lag and the poll's overshoot never flag:
    // a thirtieth of the control, at most 0.3 s.
    constexpr int RESERVE_MOST = 30, RESERVE_PART = 30;
    // The whole game is planned as this many moves; with moves to go, at
    // most this many are counted.
    constexpr int GAME_HORIZON = 25, MOST_MOVES_COUNTED = 50;
    // No new iteration after this share of the planned time; the search
    // stops at HARD_FACTOR times the plan, and never past HARD_SHARE of what
    // the clock holds beyond the reserve.
    constexpr double SOFT_SHARE = 0.8, HARD_FACTOR = 3.0, HARD_SHARE = 0.75;
    if (left < 0) left = 0;
    if (increment < 0) increment = 0;
    int reserve = (base > left ? base : left) / RESERVE_PART;
    if (reserve > RESERVE_MOST) reserve = RESERVE_MOST;
    double usable = static_cast<double>(left) - overhead_cs - reserve;
    if (usable < 0) usable = 0;
    int horizon = GAME_HORIZON;
    if (moves_to_go > 0) horizon = moves_to_go < MOST_MOVES_COUNTED ? moves_to_go : MOST_MOVES_COUNTED;
    // Each move to come brings its increment, less the overhead it costs.
    const int net_increment = increment > overhead_cs ? increment - overhead_cs : 0;
    const double planned = (usable + static_cast<double>(net_increment) * (horizon - 1)) / horizon;
    double hard = HARD_FACTOR * planned;
    if (hard > HARD_SHARE * usable) hard = HARD_SHARE * usable;
    double soft = SOFT_SHARE * planned;
    if (soft > hard) soft = hard;
    auto whole = [](double cs) { return cs < 1 ? 1 : (cs > TIME_BANK_LIMIT ? TIME_BANK_LIMIT : static_cast<int>(cs)); };
    return {whole(soft), whole(hard)};
}

double modern_time_factor(double best_changes, int drop, bool obvious) {
    // Each recent change of the best move adds half the time, up to double.
    constexpr double PER_CHANGE = 0.5, MOST_CHANGES = 2.0;
    // A fall of the score adds time (per centipawn), a rise takes a little.
    constexpr double PER_CENTIPAWN = 0.004, LEAST_DROP_FACTOR = 0.85, MOST_DROP_FACTOR = 1.5;
    constexpr double OBVIOUS_FACTOR = 0.5;
    double f = 1.0 + PER_CHANGE * (best_changes < MOST_CHANGES ? best_changes : MOST_CHANGES);
    double d = 1.0 + PER_CENTIPAWN * drop;
    if (d < LEAST_DROP_FACTOR) d = LEAST_DROP_FACTOR;
    if (d > MOST_DROP_FACTOR) d = MOST_DROP_FACTOR;
    f *= d;
    if (obvious) f *= OBVIOUS_FACTOR;
    return f;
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
bool passes_lines_by() { return !pondering && rules().drops; }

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
    if (program_attached) return 1;
    if (!poll_console_input) return 0;
    return analyze_mode || input_is_terminal(stdin);
}

int input_pending() {
    if (search_input_poll) return search_input_poll();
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
        reporter->search_status(e, node_count, iter_depth, root_moves_left, legal_root_moves, root_move_text);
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
