// Directories, file replacement and safe opening.
#pragma once

#include <cstddef>
#include <cstdio>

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

// Opening the files the engine reads and writes. None of these waits on a
// FIFO or a device: only a regular file is opened. On failure they return
// -1 (or nullptr) with errno set (ENOENT when nothing is there, EINVAL when
// something that is no regular file is) and, in why (when not null), the
// reason for a message: "is a FIFO", "is a symbolic link", "cannot be
// opened (Permission denied)".

// Opens a file to be read (flags O_RDONLY) or written (O_RDWR), following a
// symbolic link to a regular file.
int open_regular_file(const char* path, int flags, char* why, size_t why_size);
// open_regular_file(path, O_RDONLY) as a stream.
FILE* open_data_file(const char* path, char* why, size_t why_size);
// Opens a file the engine writes in place, for reading and writing; created
// (0666 less the umask) when missing and create is set. Never through a
// symbolic link and never a file with other hard links: the link could make
// the write reach a file somebody else chose.
int open_in_place(const char* path, int create, char* why, size_t why_size);
// Creates path afresh (mode less the umask) for reading and writing, as a
// temporary file to be renamed over the real one: whatever stands at that
// name (a file left by a stopped run, a link) is removed, never written
// through, and a file created meanwhile by somebody else fails.
int create_new_file(const char* path, int mode, char* why, size_t why_size);
