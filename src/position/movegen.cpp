// stub: replaced by the move generator
#include "position/movegen.h"

int captures;
