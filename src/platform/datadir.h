// The directory an installed engine works in.
//
// Kolvo reads and writes its files in the current directory. A directory
// holding "kolvo.rc" is always kept. Otherwise, when the data installed with
// the program is found next to it, the per-user data directory is used:
// created the first time with links to the installed data and copies of the
// files written in place, made the current directory, and announced in one
// line.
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

// 1 for the files of the data directory that the engine writes in place
// (kolvo.rc, which the user may edit, and the learning files *.lrn).
int is_private_data_file(const char* name);

// Creates dir (and its parents) from the tree at seed: its subdirectories
// as directories, the files is_private_data_file names as owner-writable
// copies, every other file as a symbolic link to the file in seed (those
// the engine writes are replaced by a new file renamed over the link, or
// first copied with own_copy). The tree is made beside dir and renamed into
// place, so a failed seeding leaves no half-filled directory. Returns 0 on
// failure.
int create_seeded_dir(const char* seed, const char* dir);

// Makes path a regular file of the user's before it is written in place:
// a symbolic link to a regular file under the directory installed (the
// links create_seeded_dir makes) is replaced by a copy of that file (made
// beside it under a new name and renamed over the link), so a write never
// reaches the installed file. Any other link is left as it is, for the
// writer to refuse. Returns 1 when path is no such link or is missing, or
// after the copy; 0 when the copy could not be made.
int own_copy(const char* path, const char* installed);
// own_copy with the installed data directory of the running program, or
// the one set_installed_data_dir names (nullptr: the program's again).
int own_copy(const char* path);
void set_installed_data_dir(const char* dir);

// Decides the working directory as described above and changes to it.
// Prints at most one line; prints nothing when the current directory holds
// "kolvo.rc" or no installed data is found.
void enter_data_dir();
