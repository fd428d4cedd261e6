// A UCI session's streams: its output, the input read while a search runs
// (isready, stop, ponderhit, quit; anything else waits for the search to
// end), and the move and score texts of its lines.
#pragma once

#include <cstdio>

#include "position/types.h"
#include "search/limits.h"

// Longest UCI line read whole ("position ... moves" of a long game).
constexpr int UCI_LINE_SIZE = 8192;

// Where the session's lines go; stdout outside a session.
extern FILE* uci_out;

// Per search: "stop" (or "quit", or the end of input) has arrived; "quit"
// or the end of input has; "ponderhit" has.
extern int uci_stop, uci_quit, uci_ponderhit;
// Time to add at "ponderhit" to what the ponder search has used: the
// budget of the move, set by "go".
extern int ponderhit_budget;
// Clears the per-search input state, the search's limits (search/limits.h)
// and the last info line.
void uci_reset_search_input();
// Handles a line that arrives while a search runs or waits for "stop":
// "isready" is answered, "stop", "ponderhit" and "quit" noted; any other
// line is queued for after the search (and ends an infinite or ponder
// search, which would otherwise wait for a "stop" behind it).
void uci_search_line(const char* line);
// After an infinite or ponder search: waits for "stop" (or, when ponder is
// set, "ponderhit"), answering "isready" meanwhile.
void uci_wait_for_release(int ponder);
// The input poll of the search in a UCI session: reads the lines waiting on
// standard input (answering "isready" at once); 1 when the search must stop
// (or has spent node_limit).
int uci_poll();
// Lines that arrived during the search and wait for it to end, oldest
// first: copies the next into buf (UCI_LINE_SIZE characters); 0 when none.
int uci_take_queued_line(char* buf);

// printf onto uci_out, one line: the newline is added.
void uci_send(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The move in UCI's coordinates (e2e4, e7e8q, P@e4 for either side);
// buffer holds MOVE_TEXT_SIZE characters.
void uci_move_text(char* buffer, const Move& m);
// The "score ..." text of a search score (side to move's view).
void uci_score_text(char* buf, int size, int score);
