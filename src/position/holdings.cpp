// stub: replaced by the holdings implementation
#include "position/holdings.h"

int holding[2][16];
int white_hand_material, black_hand_material;
int hand_value[13] = {0, 100, -100, 210, -210, 0, 0, 250, -250, 450, -450, 230, -230};
