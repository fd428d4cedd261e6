// Clock, time allocation and input polling during a search.
#pragma once

#include "position/types.h"

// What the protocol spoken asks of the search, set by the interface when
// the protocol changes (all 0 at the console).
struct ClockRules {
    // The opponent's clock is sent too: the allocation under a clock weighs it.
    int opponent_clock;
    // A fixed time per move bounds the whole move: the overhead comes off
    // it, and the last iteration may use all of it.
    int fixed_time_whole;
    // The moves to the next control come with every clock; otherwise they
    // are counted from the game (the control repeating).
    int moves_to_go_sent;
};
extern ClockRules clock_rules;
// 1 while a program drives the engine rather than a person at the console:
// input is polled in every search, announcements are made (with "post"),
// and a think that restarted leaves the result to the interface.
extern int program_attached;
// When set (by a protocol that reads its own input while a search runs),
// input_pending asks it instead of reading the console: 1 when the search
// must stop.
extern int (*search_input_poll)();
extern int ponder_enabled;
extern int pondering;
// Centiseconds a ponder search may run before it stops by itself (0: until
// input arrives); set by the loop while Kolvo sits on its own clock.
extern int ponder_limit;
extern int analyze_mode;

// Clock settings (centiseconds unless stated).
extern int moves_per_tc;
extern int tc_minutes;
extern int tc_seconds;
extern int tc_increment;  // seconds
// The same increment in centiseconds, fractions kept (xboard "level 0 0:10
// 0.1", UCI "winc 100"); the modern time manager reads this one.
extern int tc_increment_cs;
extern int time_left;
extern int opp_time_left;
extern int fixed_move_time;
extern int time_bank;
extern int max_depth;
// Largest depth the per-ply search arrays can hold.
constexpr int MAX_SEARCH_DEPTH = MAX_PLY - 3;

struct TimeStamp {
    long seconds;
    int milliseconds;  // 0..999
};

extern TimeStamp search_start;
// Centiseconds the current move may use.
extern int time_budget;

TimeStamp read_clock();
// Centiseconds from then to now.
int elapsed_cs(TimeStamp now, TimeStamp then);
// Centiseconds to spend on the next move; may draw on time_bank.
int allocate_time();

// Milliseconds taken off every budget drawn from a clock or a fixed time per
// move (the interface's and the network's lag); "Move Overhead".
extern int move_overhead_ms;
constexpr int MOVE_OVERHEAD_DEFAULT = 10, MOVE_OVERHEAD_MAX = 5000;
// The overhead in whole centiseconds (rounded up).
int move_overhead_cs();
// A budget of cs centiseconds less the overhead, at least 1.
int less_overhead(int cs);

// The whole move, restarts of the think included, runs from move_start and
// ends at most move_ceiling centiseconds later (MOVE_UNLIMITED: no ceiling,
// while pondering or analysing).
constexpr int MOVE_UNLIMITED = 2000000000;
extern TimeStamp move_start;
extern int move_ceiling;
// The ceiling of a move: a fixed time per move is one by itself; under a
// clock the plan gets a reserve of at most another plan and at most a
// quarter of the clock (what one time extension of a failing search adds).
int move_ceiling_for(int plan, int fixed, int clock_left);
// Centiseconds of the ceiling left at now (negative once passed).
int move_time_left(TimeStamp now);
// The most time_budget may grow to in this pass (a time extension of a
// failing search included), centiseconds from search_start.
extern int pass_time_limit;
// 1 while the current move's time follows the modern profile's own plan
// (which needs no time extension).
extern int modern_time_planned;
// What a pass of the think that starts with remaining centiseconds of the
// ceiling left may spend on its search: its own budget, cut so that the
// search and, when check_after, the proof-number check of its move (a
// third of the search's time) end within the ceiling.
int pass_budget(int budget, int remaining, bool check_after);

// The time after which no new iteration starts, from a budget: a share of
// it (from the third iteration), all of it under a fixed time per move that
// bounds the whole move (clock_rules.fixed_time_whole).
double iteration_limit(int budget);

// The modern profile's own plan under a clock (centiseconds, from the pass
// start): no new iteration after soft (scaled by the think's factors),
// the search stops at hard.
struct TimePlan {
    int soft, hard;
};
// moves_to_go 0: the whole game (with increment). base: the control's
// starting clock.
TimePlan modern_time_plan(int left, int increment, int moves_to_go, int base, int overhead_cs);
// What the course of the iterations makes of the soft limit: best_changes
// (decaying count of changes of the best move), drop (centipawns the score
// fell from the previous move's), obvious (the best move held for many
// iterations with nearly all the nodes).
double modern_time_factor(double best_changes, int drop, bool obvious);
// Adds cs (negative: takes) to time_bank, held within +-TIME_BANK_LIMIT so
// that absurd clocks cannot overflow it.
void bank_time(long long cs);
constexpr int TIME_BANK_LIMIT = 1000000000;
// Whether the console is polled at all (set at start-up; off for the
// tests and benchmarks, which drive the library without a console).
extern int poll_console_input;
// 1 when input_pending looks at standard input: always under an interface;
// at the console (when poll_console_input is set) while analysing, and while
// thinking when a person types at a terminal. Scripts piped into the console
// keep their searches' full time.
int input_polled();
// 1 when the search should stop because of input. It may consume "?" (move
// now) or "." (prints the status line), each with a line end that follows;
// any other line is read whole and held for the command loop
// (platform/input.h). A held line stops the search, and goes on stopping it
// until the loop takes it, except in crazyhouse and bughouse when not
// pondering for the lines that leave the game as it is (hands, partner
// tells, clocks, pings, draw offers, "go", the thinking and pondering
// switches): then the search goes on and polls the next line.
int input_pending();
// Set when "?" is read here or the interface sends "go": Kolvo's next turn
// plays a move even while it sits. The loop clears it after that turn.
extern int move_requested;
