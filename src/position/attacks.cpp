#include "position/attacks.h"

#include "position/board.h"

int is_attacked(int, int) { return 0; }
int count_attackers(int, int) { return 0; }
int is_attacked_by_non_king(int, int) { return 0; }
int in_check() { return 0; }
int gives_check(const Move*, int) { return 0; }
