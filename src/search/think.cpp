#include "search/think.h"

int legal_root_moves;
int root_best_score;
int root_best_index;
int root_fail_low;
int root_incomplete;
long root_move_nodes[MAX_MOVES];
int root_lost[MAX_PLY];
int all_root_lost;
int root_moves_left;
char root_move_text[ROOT_MOVE_TEXT_SIZE];
signed char completed_depth;
char pv_text[PV_TEXT_SIZE];
int restarts;
