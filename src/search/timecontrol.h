// Clock, time allocation and input polling during a search.
#pragma once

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
// 1 when the search should stop because of input. In xboard mode it may
// consume "?" (move now) or "." and its line end (prints the status line);
// any other character is pushed back for the command loop.
int input_pending();
