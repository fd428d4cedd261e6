// Learning. (stub)
#pragma once

extern int book_learn_count;
