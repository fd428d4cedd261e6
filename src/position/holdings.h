// Crazyhouse and bughouse hands. (stub: data only; the operations come with drops)
#pragma once

#include <cstdint>

extern int holding[2][16];  // [0] white hand by white codes, [1] black hand by black codes
extern int white_hand_material, black_hand_material;
extern int hand_value[13];
