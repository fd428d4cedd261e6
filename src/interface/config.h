// Configuration file. (stub)
#pragma once

extern int learning_enabled;
extern char rc_fingerprint[16];

void read_rc_file();
