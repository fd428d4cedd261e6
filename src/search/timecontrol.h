// Clock, time allocation and input polling. (stub)
#pragma once

struct TimeStamp {
    long seconds;
    int milliseconds;
};

extern TimeStamp search_start;
extern int time_budget;

TimeStamp read_clock();
int elapsed_cs(TimeStamp now, TimeStamp then);
int allocate_time();
int input_pending();
