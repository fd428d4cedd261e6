// Game-level state owned by the command loop: the result, the interface
// modes, the engine's colour and the clock settings the commands maintain.
#pragma once

#include <cstdio>

#include "position/types.h"

constexpr const char* KOLVO_VERSION = "0.1";
constexpr const char* KOLVO_DATE = "2026-12-22";

// The game state (result, engine colour, game text) lives with the position,
// the clock settings and modes with time management, the thinking switch
// with the thinking output: the lower layers read them there.
#include "book/learn.h"  // the ratings
#include "position/board.h"
#include "search/output.h"
#include "search/timecontrol.h"

#include "platform/input.h"

// Process-clock readings around the last engine move's think (for "nps").
extern long think_t0, think_t1;

// A line read by a command (the test runner) that belongs to the command
// loop: the loop handles it next, before thinking or reading more input.
// Buffers hold LINE_SIZE characters.
void hold_input_line(const char* text);
// Copies the held line into buf and releases it; 0 when none is held.
int take_held_line(char* buf);
// 1 when a line the input poll held for the loop ends or replaces the game
// ("result", "new", a new position or rule set): a move computed before it
// is not sent.
int held_line_ends_game();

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
