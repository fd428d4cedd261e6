#include "platform/files.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

int ensure_directory(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode)) return 1;
        errno = ENOTDIR;
        return 0;
    }
    if (mkdir(path, 0777) == 0) return 1;
    return errno == EEXIST ? 1 : 0;
}

int writable_directory(const char* path) {
    return ensure_directory(path) && access(path, W_OK | X_OK) == 0 ? 1 : 0;
}

int replace_file(const char* source, const char* target) { return std::rename(source, target) == 0 ? 1 : 0; }
