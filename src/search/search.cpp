// stub: replaced by the alpha-beta search
#include "search/search.h"

#include "eval/eval.h"

long node_count, qnode_count;
int stop_search;
int iter_depth;
int following_pv;
int time_extended;
long null_tries, null_cuts, threat_exts, check_exts, recapture_exts;
long drop_reductions, futility_prunes, fail_highs, first_fail_highs;
long egtb_probes, egtb_hits;

Move path[MAX_PLY];
int check_at[MAX_PLY];
Move pv_table[MAX_PLY][MAX_PLY];
int pv_len[MAX_PLY];
Move killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
int killer1_hits[MAX_PLY], killer2_hits[MAX_PLY], killer3_hits[MAX_PLY];
int history_table[144][144];

int search(int, int, int, int) { return eval(); }
