// The command table: every input line that is not a move.
#pragma once

#include "position/types.h"

// Loop flags, read and set by the loop and its commands.
extern int display_on;
extern int auto_mode;
extern int edit_mode;
extern int edit_color;  // 0 white, 1 black
extern int force_mode;
extern int fritz_mode;
extern int perft_depth;
// Set by "undo" at the console when it leaves Kolvo to move: Kolvo does not
// think until the next input line has been handled.
extern int undo_waits;

// Reads an optionally signed decimal number after blanks, clamped to the int
// range. Returns 1 and advances *s past it when one was read (the command
// table and the configuration file share it).
int read_number(const char** s, int* out);

// Selects the rule set and its piece values.
void set_variant(Variant v);
// Selects the rule set called n (suicide with its giveaway flag) and loads
// its text book.
struct RuleSet;
void choose_variant(const RuleSet& n);
// Empties what earlier searches left: the transposition tables with the
// quiescence one, the evaluation cache, the move-ordering state and the
// lost root moves (a new game, a change of rule set, "Clear Hash").
void clear_search_memory();
// The one reset of every way of starting a game (xboard "new" and
// "reset", UCI "ucinewgame" and UCI_Variant): a game of rule set v (suicide
// as giveaway when giveaway_rules) from the initial position, the engine
// playing black, the per-game settings cleared; clear_tables also empties
// the search state and loads the rule set's text book, so that the next
// search is that of a fresh process.
void new_game(Variant v, int giveaway_rules, int clear_tables);
// A new game of normal chess ("new" outside fritz mode clears the tables,
// "reset" always).
void reset_game(int clear_tables);

// Reads the answer to a prompt for whole seconds: 0 for no number or a
// negative one, held below INT_MAX / 100 so that centiseconds fit an int.
int read_seconds_line();

// The words of the command table in its order (the edit-mode row has
// none); returns how many were written to out, at most max.
int command_words(const char** out, int max);

// Runs the first command that matches the (already lower-cased) line.
// Returns 0 when no command matched.
int run_command(char* line);
