// Test and diagnostic commands. (stub)
#pragma once

void run_epd_suite();
void speed_test();
