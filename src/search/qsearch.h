// Quiescence search over captures and promotions at the horizon.
#pragma once

// Score of the current position for the side to move; ILLEGAL_SCORE when
// it can capture the opposing king. captures must be 1 during the call.
int qsearch(int alpha, int beta, int qdepth);
