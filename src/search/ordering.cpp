// stub: replaced by move ordering
#include "search/ordering.h"

void order_moves(const Move*, int* scores, int*, int count, int) {
    for (int i = 0; i < count; i++) scores[i] = 0;
}
