// Wall clock and process clock.
#pragma once

// Wall-clock time as whole seconds and milliseconds 0..999.
void wall_clock(long* seconds, int* milliseconds);
// Processor time used by this process, in milliseconds.
long process_clock_ms();
