// Table internals shared by the probe and the generator.
#pragma once

// stb_locate's answer when the position belongs to the table being built.
constexpr int STB_IN_BUILD = 1000;

// 1 when stb_two_piece holds table data (read whole or generated).
extern int stb_two_valid;

// stb_probe; when build_index is given and the position belongs to the
// table being built, stores its index there and returns STB_IN_BUILD.
int stb_locate(int side, int* build_index);
void stb_clear_cache();
// Empties any cache slot holding the table of this key (and judges its file
// anew).
void stb_forget_table(int key);
