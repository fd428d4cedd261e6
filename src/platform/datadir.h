// The directory an installed engine works in.
//
// Kolvo reads and writes its files in the current directory. A directory
// holding "kolvo.rc" is always kept. Otherwise, when the data installed with
// the program is found next to it, the per-user data directory is used:
// created and seeded from the installed data the first time, made the
// current directory, and announced in one line.
#pragma once

#include <cstddef>

// $XDG_DATA_HOME/kolvo when that variable holds an absolute path, else
// HOME/.local/share/kolvo. xdg_data_home and home may be null. Returns 0
// (out empty) when neither gives an absolute path or out is too small.
int user_data_dir(const char* xdg_data_home, const char* home, char* out, size_t size);

// The installed data directory of the executable at exe_path: its directory
// joined with the relative path fixed at build time. Returns 0 when that
// directory does not exist.
int installed_data_dir(const char* exe_path, char* out, size_t size);

// Creates dir (and its parents) as a copy of the tree at seed. The copy is
// made beside dir and renamed into place, so a failed seeding leaves no
// half-filled directory. Returns 0 on failure.
int create_seeded_dir(const char* seed, const char* dir);

// Decides the working directory as described above and changes to it.
// Prints at most one line; prints nothing when the current directory holds
// "kolvo.rc" or no installed data is found.
void enter_data_dir();
