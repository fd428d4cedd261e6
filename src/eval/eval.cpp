// stub: replaced by the evaluation entry
#include "eval/eval.h"

#include "position/board.h"

int phase;
long ecache_probes, ecache_hits;

int eval() { return white_to_move ? material : -material; }
void compute_phase() { phase = 0; }
void reset_ecache() {}
void alloc_ecache() {}
void free_ecache() {}
