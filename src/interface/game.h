// Game-level state owned by the command loop: the result, the interface
// modes, the engine's colour and the clock settings the commands maintain.
#pragma once

#include <cstdio>

#include "position/types.h"

constexpr const char* KOLVO_VERSION = "0.1";
constexpr const char* KOLVO_DATE = "2026-12-22";

extern int game_result;

// 0 console, 1 after "xboard", 2 after "protover".
extern int xboard_mode;
extern int computer_side;
extern int post_thinking;
extern int ponder_enabled;
extern int pondering;
extern int analyze_mode;
// 1 while black is to move at the game level (read by the proof-number search).
extern int pn_root_black;

// Clock settings (centiseconds unless stated).
extern int moves_per_tc;
extern int tc_minutes;
extern int tc_seconds;
extern int tc_increment;  // seconds
extern int time_left;
extern int opp_time_left;
extern int fixed_move_time;
extern int time_bank;
extern int max_depth;
// Largest depth the per-ply search arrays can hold.
constexpr int MAX_SEARCH_DEPTH = MAX_PLY - 3;

extern int own_rating, opp_rating;

// Coordinate text of the game moves, for the text opening book.
constexpr int GAME_TEXT_SIZE = 256;
extern char game_text[GAME_TEXT_SIZE];

constexpr int LINE_SIZE = 256;

// Reads one line (without its newline) into buf, keeping at most size - 1
// characters; the rest of a longer line is consumed and dropped. Returns 0
// at end of input when nothing was read, 1 otherwise.
int read_line(FILE* in, char* buf, int size);

// Process clock in milliseconds, and its readings around the last engine
// move's think (for "nps").
long process_ms();
extern long think_t0, think_t1;

// A line read by a command (the test runner) that belongs to the command
// loop: the loop handles it next, before thinking or reading more input.
// Buffers hold LINE_SIZE characters.
void hold_input_line(const char* text);
// Copies the held line into buf and releases it; 0 when none is held.
int take_held_line(char* buf);

// Thinks in the background (pondering or analysing) until input arrives.
void background_think();

// Plays m at the game level and records it; text is its coordinate text (or
// the line as typed) for the book's game text.
void record_game_move(const Move& m, const char* text);
// Takes back the last game move, if any.
void take_back_move();

void print_banner();
// The statistics block printed after every engine move; ms is the process
// time the search took, in milliseconds.
void print_search_stats(long ms);
// Line 2 of that block: "NPS: ..." for a search of ms milliseconds.
void print_nps_line(long ms);
// Start-up: configuration, keys, rule set, books, learning files, banner,
// initial position, tables and defaults.
void startup();
// Closes files, releases the tables and ends the process with status 0.
[[noreturn]] void shutdown_engine();
// Handles one input line: a move of the side to move or a command.
void process_line(char* line);
// Runs the command loop until "quit" or end of input.
[[noreturn]] void command_loop();
