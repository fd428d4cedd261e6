// Clock, time allocation and input polling during a search.
#pragma once

#include "position/types.h"

// Interface modes the search reads. xboard_mode: 0 console, 1 after
// "xboard", 2 after "protover".
extern int xboard_mode;
extern int ponder_enabled;
extern int pondering;
extern int analyze_mode;

// Clock settings (centiseconds unless stated).
extern int moves_per_tc;
extern int tc_minutes;
extern int tc_seconds;
extern int tc_increment;  // seconds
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
