// Alpha-beta search. (stub)
#pragma once

#include "position/types.h"

extern long node_count, qnode_count;
extern int stop_search;
extern int iter_depth;
extern int following_pv;
extern int time_extended;
extern long null_tries, null_cuts, threat_exts, check_exts, recapture_exts;
extern long drop_reductions, futility_prunes, fail_highs, first_fail_highs;
extern long egtb_probes, egtb_hits;

extern Move path[MAX_PLY];
extern int check_at[MAX_PLY];
extern Move pv_table[MAX_PLY][MAX_PLY];
extern int pv_len[MAX_PLY];
extern Move killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
extern int killer1_hits[MAX_PLY], killer2_hits[MAX_PLY], killer3_hits[MAX_PLY];
extern int history_table[144][144];

int search(int alpha, int beta, int depth, int is_null);
