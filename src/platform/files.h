// Directories and file replacement.
#pragma once

// Creates the directory when it does not exist; 1 when it exists afterwards,
// else 0 with errno saying why.
int ensure_directory(const char* path);
// ensure_directory, and this process may create files in it; 0 with errno
// set when not.
int writable_directory(const char* path);
// Replaces target by source (same file system); 1 on success.
int replace_file(const char* source, const char* target);
// Removes the regular files of the current directory named prefix followed
// by the number of a process that no longer runs (left by a killed one);
// returns how many.
int remove_orphans(const char* prefix);
