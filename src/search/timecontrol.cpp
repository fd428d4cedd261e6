// stub: replaced by time management and input polling
#include "search/timecontrol.h"

#include <chrono>

TimeStamp search_start;
int time_budget;

TimeStamp read_clock() {
    using namespace std::chrono;
    long ms = static_cast<long>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    return {ms / 1000, static_cast<int>(ms % 1000)};
}
int elapsed_cs(TimeStamp now, TimeStamp then) {
    return static_cast<int>((now.seconds - then.seconds) * 100 + (now.milliseconds - then.milliseconds) / 10);
}
int allocate_time() { return 100; }
int input_pending() { return 0; }
