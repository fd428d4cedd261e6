// stub: replaced by learning
#include "book/learn.h"

int book_learn_count;
