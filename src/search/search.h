// Alpha-beta search below the root: a fail-soft principal-variation search
// with null move, extensions, razoring and futility, killers and history,
// and the triangular principal-variation table.
#pragma once

#include "position/types.h"

// Returned by qsearch when the side to move can capture the king.
constexpr int ILLEGAL_SCORE = 50000;
// A null-move score below this means a mate threat.
constexpr int MATE_THREAT = mated_at(100);
// Suicide endgame-table results are offset by this.
constexpr int STB_SCORE = MATE - 129;

// Root state, kept by the root driver and read below the root.
extern int legal_root_moves;
extern int root_best_score;
extern int root_best_index;
extern int root_fail_low;
extern int root_incomplete;
extern long root_move_nodes[MAX_MOVES];
extern int root_lost[MAX_MOVES];
extern int all_root_lost;
extern int root_moves_left;
constexpr int ROOT_MOVE_TEXT_SIZE = 16;
extern char root_move_text[ROOT_MOVE_TEXT_SIZE];
extern signed char completed_depth;
constexpr int PV_TEXT_SIZE = 256;
extern char pv_text[PV_TEXT_SIZE];
extern int restarts;
// Root moves reported per iteration ("MultiPV"); above 1 each iteration
// searches the best root move, then the best of the others, and so on, and
// the books and the opening proof-number search are left out.
constexpr int MAX_MULTI_PV = 500;
extern int multi_pv;

// Nodes between two clock and input checks, less one.
constexpr int CHECK_INTERVAL_MASK = 8191;
// node_count at which the searches next check the clock and the input;
// each check sets the next one interval later (a count compared, since
// node_count does not pass every value: some nodes are counted after their
// call, and leaves taken back).
extern long next_check;

// Search statistics, reset by think.
extern long node_count, qnode_count;
extern long null_tries, null_cuts, threat_exts, check_exts, recapture_exts;
extern long drop_reductions, futility_prunes, fail_highs, first_fail_highs;
extern long egtb_probes, egtb_hits;

extern int stop_search;
extern int iter_depth;
extern int following_pv;
extern int time_extended;

// Search profiles: "classic" and "modern" (see modern.h), chosen by the
// engine option Search.
enum : int { PROFILE_CLASSIC = 0, PROFILE_MODERN = 1 };
extern int search_profile;
const char* search_profile_name();

// Switches set by the configuration file, and their defaults (its table
// takes them from here).
extern int opt_futility;
extern int opt_drop_reduction;
extern int opt_drop_pruning;
extern int opt_one_reply;
extern int opt_recapture;
constexpr int DEFAULT_FUTILITY = 1;
constexpr int DEFAULT_DROP_REDUCTION = 1;
constexpr int DEFAULT_DROP_PRUNING = 0;
constexpr int DEFAULT_ONE_REPLY = 0;
constexpr int DEFAULT_RECAPTURE = 0;

// Per-ply arrays, indexed by ply (the root is ply 1).
extern Move path[MAX_PLY];
extern int check_at[MAX_PLY];
extern Move pv_table[MAX_PLY][MAX_PLY];
extern int pv_len[MAX_PLY];
extern Move killer1[MAX_PLY], killer2[MAX_PLY], killer3[MAX_PLY];
extern int killer1_hits[MAX_PLY], killer2_hits[MAX_PLY], killer3_hits[MAX_PLY];
extern int history_table[144][144];

// Zeroes every search, table and cache counter and the time-extension flag
// (think does this before each search).
void reset_search_stats();

// Deepest full-width ply: max_depth, held to what the per-ply arrays allow.
int search_depth_limit();

// Searches the node at ply (>= 2); path[ply] is the move that led here and
// check_at[ply] whether the side to move is in check. The position is left
// as found; with stop_search set on return the value means nothing.
int search(int alpha, int beta, int depth, int is_null);

// Records a quiet move that caused a cutoff at ply p among its killers.
void update_killers(int p, const Move& m);

// Clock and input check made every 8192 nodes; 1 when the search must stop
// (stop_search is then set).
int check_time_and_input();
