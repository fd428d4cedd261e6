// stub: replaced by the configuration reader
#include "interface/config.h"

#include <cstdio>

#include "eval/eval.h"
#include "search/tt.h"

int learning_enabled;
char rc_fingerprint[16] = "110";

void read_rc_file() {
    std::printf("No configuration file!\n");
    alloc_tt();
    alloc_ecache();
}
