/*
 * Reads the system's real-time clock and the process's CPU-time clock, dropping fractions of a
 * millisecond: 1999999 ns counts as 1 ms.
 */
#include "platform/clock.h"

#include <ctime>

void wall_clock(long* seconds, int* milliseconds) {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    *seconds = static_cast<long>(ts.tv_sec);
    *milliseconds = static_cast<int>(ts.tv_nsec / 1000000);
}

long process_clock_ms() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + static_cast<long>(ts.tv_nsec / 1000000);
}
