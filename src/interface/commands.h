// The command table: every input line that is not a move.
#pragma once

// Loop flags, read and set by the loop and its commands.
extern int display_on;
extern int auto_mode;
extern int edit_mode;
extern int edit_color;  // 0 white, 1 black
extern int force_mode;
extern int fritz_mode;
extern int perft_depth;

// Reads an optionally signed decimal number after blanks, clamped to the int
// range. Returns 1 and advances *s past it when one was read (the command
// table and the configuration file share it).
int read_number(const char** s, int* out);

// Runs the first command that matches the (already lower-cased) line.
// Returns 0 when no command matched.
int run_command(char* line);
