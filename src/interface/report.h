// The reporters of the console, xboard and UCI (search/report.h), and the
// switch between the protocols: each installs its reporter and the rules
// it gives the search (search/timecontrol.h).
#pragma once

#include "position/types.h"

// 0 at the console, 1 after "xboard", 2 after "protover" (and in a UCI
// session, whose interface drives the engine as xboard's does).
extern int xboard_mode;

// The console (mode 0) or xboard (1 or 2): thinking lines as text, chat as
// "tellics" lines; xboard's clocks weigh the opponent's and its input is
// polled in every search.
void use_xboard_mode(int mode);
// A UCI session: info lines on uci_out, no chat; "movetime" bounds the
// whole move, "movestogo" comes with the clock, and the session reads its
// own input while a search runs.
void use_uci();

// UCI: forgets the last info line (each search starts without one).
void uci_forget_last_line();
// The last info line of a search that chose best, before "bestmove": its
// depth, score and variation with the nodes, speed and time of the end
// (nothing when no search ran or the last line sent already says it).
void print_uci_final_info(const Move& best);
