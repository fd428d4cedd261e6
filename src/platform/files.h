// Directories and file replacement.
#pragma once

// Creates the directory when it does not exist; 1 when it exists afterwards.
int ensure_directory(const char* path);
// Replaces target by source (same file system); 1 on success.
int replace_file(const char* source, const char* target);
