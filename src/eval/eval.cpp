// stub: replaced by the evaluation entry
#include "eval/eval.h"

int phase;
