// stub: replaced by the transposition tables
#include "search/tt.h"

long tt_stores, tt_probes, tt_hits;

void alloc_tt() {}
void free_tt() {}
void clear_tt() {}
void clear_tt_deep() {}
int probe_tt(int*, int, int, int*, int*, int*, int) { return TT_MISS; }
