// stub: replaced by the test tools
#include "interface/tools.h"

void run_epd_suite() {}
void speed_test() {}
