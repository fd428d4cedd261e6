// Transposition tables. (stub)
#pragma once

enum : int { TT_SHALLOW = 0, UPPER = 1, LOWER = 2, EXACT = 3, TT_MISS = 4 };
constexpr int NO_MOVE = 500;

extern long tt_stores, tt_probes, tt_hits;

void alloc_tt();
void free_tt();
void clear_tt();
void clear_tt_deep();
int probe_tt(int* score, int alpha, int beta, int* move, int* threat, int* null_ok, int depth);
