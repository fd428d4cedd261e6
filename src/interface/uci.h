// The UCI protocol: a session that starts with "uci" speaks it until "quit".
#pragma once

// Runs a UCI session: answers "uci", then reads commands until "quit" or
// the end of input, and ends the process.
[[noreturn]] void uci_session();

// Handles one UCI command line outside a search (the session's loop, and
// the tests). Returns 0 after "quit".
int uci_command(const char* line);

// Sets the session state up as uci_session does, but leaves the output
// streams alone (for the tests, which read uci_out).
void uci_begin();
