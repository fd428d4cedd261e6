// Evaluation entry, game phase and evaluation cache. (stub)
#pragma once

extern int phase;
extern long ecache_probes, ecache_hits;

int eval();
void compute_phase();
void reset_ecache();
void alloc_ecache();
void free_ecache();
