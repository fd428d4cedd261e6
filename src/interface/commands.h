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

// Runs the first command that matches the (already lower-cased) line.
// Returns 0 when no command matched.
int run_command(char* line);
