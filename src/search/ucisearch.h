// The search side of a UCI session: the session's output stream, the extra
// limits of "go" (a node count, a set of root moves), the input read while
// a search runs (isready, stop, ponderhit, quit; anything else waits for the
// search to end) and the info lines.
#pragma once

#include <cstdio>

#include "position/types.h"

// Longest UCI line read whole ("position ... moves" of a long game).
constexpr int UCI_LINE_SIZE = 8192;

// 1 while a UCI session runs.
extern int uci_mode;
// Where the session's lines go; stdout outside a session.
extern FILE* uci_out;

// Nodes the search may spend (0: no limit). Tested where the search polls
// its input, so a search may pass the limit by up to one poll interval.
extern long node_limit;
// Root moves the search may choose from ("go searchmoves"); none: all.
extern Move search_moves[MAX_MOVES];
extern int search_move_count;
// 1 when m may be chosen at the root.
int root_move_allowed(const Move& m);

// Per search: "stop" (or "quit", or the end of input) has arrived; "quit"
// or the end of input has; "ponderhit" has.
extern int uci_stop, uci_quit, uci_ponderhit;
// Time to add at "ponderhit" to what the ponder search has used: the
// budget of the move, set by "go".
extern int ponderhit_budget;
// Clears the per-search input state and the limits above.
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
// standard input (answering "isready" at once); 1 when the search must stop.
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
// An info line for the current iteration; bound is "" or " lowerbound" or
// " upperbound"; only, when not null, is the one root move to show as the
// variation (otherwise the principal variation).
void print_uci_info(int score, const char* bound, const Move* only);
// The info line of the k-th best root move ("multipv k"), its variation in
// pv_table row 1.
void print_uci_line_of_many(int k, int score);
// The last info line of a search that chose best, before "bestmove": its
// depth, score and variation with the nodes, speed and time of the end
// (nothing when no search ran or the last line sent already says it).
void print_uci_final_info(const Move& best);
// "info string book move ..." (nothing outside a session).
void report_book_move(const Move& m);
