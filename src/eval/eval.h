// Evaluation entry and game phase. (stub)
#pragma once

extern int phase;
