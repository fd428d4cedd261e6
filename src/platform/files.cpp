/*
 * Small file-system helpers that report success as 1 and failure as 0, except remove_orphans,
 * which returns a count. It reads the owning process from the digits ending a file name and
 * deletes the file only when signal 0 finds no such process.
 */
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <signal.h>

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

namespace {

// The process number that ends name after prefix, or 0 when name is not
// prefix followed by digits alone.
long trailing_pid(const char* name, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0) return 0;
    const char* digits = name + n;
    // Refusing a leading zero keeps 0 free to mean no match: with prefix "tmp", "tmp12" gives 12,
    // while "tmp012" and "tmp" give 0.
    if (*digits < '1' || *digits > '9') return 0;
    for (const char* p = digits; *p; p++)
        if (*p < '0' || *p > '9') return 0;
    errno = 0;
    const long pid = std::strtol(digits, nullptr, 10);
    // A number above INT_MAX could change in the later cast to pid_t and probe some other process.
    return errno || pid > INT_MAX ? 0 : pid;
}

}  // namespace

int remove_orphans(const char* prefix) {
    DIR* dir = opendir(".");
    if (!dir) return 0;
    int removed = 0;
    const long self = static_cast<long>(getpid());
    while (const dirent* e = readdir(dir)) {
        const long pid = trailing_pid(e->d_name, prefix);
        if (pid == 0 || pid == self) continue;
        struct stat st;
        // lstat does not follow links, so a symbolic link with a matching name stays.
        if (lstat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Only a process that does not exist: EPERM means it runs as another user.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        if (unlink(e->d_name) == 0) removed++;
    }
    closedir(dir);
    return removed;
}
