#include "platform/files.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

int ensure_directory(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 1 : 0;
    if (mkdir(path, 0777) == 0) return 1;
    return errno == EEXIST ? 1 : 0;
}

int replace_file(const char* source, const char* target) { return std::rename(source, target) == 0 ? 1 : 0; }
