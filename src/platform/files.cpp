#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

namespace {

void set_why(char* why, size_t size, const char* text) {
    const int err = errno;
    if (why && size) std::snprintf(why, size, "%s", text);
    errno = err;
}

// The reason for a failed system call, errno kept.
void set_system_why(char* why, size_t size, const char* what) {
    const int err = errno;
    if (why && size) std::snprintf(why, size, "%s (%s)", what, std::strerror(err));
    errno = err;
}

// What a file of this kind is called, for a file that is not to be used;
// nullptr for a regular file.
const char* kind_refused(const struct stat& st, int in_place) {
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO";
    if (S_ISCHR(st.st_mode)) return "is a character device";
    if (S_ISBLK(st.st_mode)) return "is a block device";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (S_ISSOCK(st.st_mode)) return "is a socket";
    if (!S_ISREG(st.st_mode)) return "is not a regular file";
    if (in_place && st.st_nlink > 1) return "has other hard links";
    return nullptr;
}

int refuse(const char* text, char* why, size_t size) {
    set_why(why, size, text);
    errno = EINVAL;
    return -1;
}

// Opens path with flags once what stands there passed: O_NONBLOCK so that a
// FIFO or device swapped in meanwhile does not block, checked again on the
// descriptor, then cleared.
int open_checked(const char* path, int flags, int in_place, char* why, size_t size) {
    const char* failed = (flags & O_ACCMODE) == O_RDONLY ? "cannot be read" : "cannot be opened";
    const int fd = ::open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (in_place ? O_NOFOLLOW : 0), 0666);
    if (fd < 0) {
        if (errno == ELOOP && in_place) return refuse("is a symbolic link", why, size);
        if (errno == ENOENT) {
            set_why(why, size, "does not exist");
            return -1;
        }
        set_system_why(why, size, failed);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        set_system_why(why, size, failed);
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (const char* refused = kind_refused(st, in_place)) {
        ::close(fd);
        return refuse(refused, why, size);
    }
    const int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Looks at what stands at path before it is opened (opening a device can
// act on it); 1 when it may be opened, 0 when nothing is there, -1 refused.
int look_before_open(const char* path, int in_place, const char* failed, char* why, size_t size) {
    struct stat st;
    if ((in_place ? ::lstat(path, &st) : ::stat(path, &st)) != 0) {
        if (errno == ENOENT) {
            set_why(why, size, "does not exist");
            return 0;
        }
        set_system_why(why, size, failed);
        return -1;
    }
    if (const char* refused = kind_refused(st, in_place)) return refuse(refused, why, size);
    return 1;
}

}  // namespace

int open_regular_file(const char* path, int flags, char* why, size_t why_size) {
    const char* failed = (flags & O_ACCMODE) == O_RDONLY ? "cannot be read" : "cannot be opened";
    if (look_before_open(path, 0, failed, why, why_size) != 1) return -1;
    return open_checked(path, flags, 0, why, why_size);
}

FILE* open_data_file(const char* path, char* why, size_t why_size) {
    const int fd = open_regular_file(path, O_RDONLY, why, why_size);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "r");
    if (!f) {
        set_system_why(why, why_size, "cannot be read");
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

int open_in_place(const char* path, int create, char* why, size_t why_size) {
    const int seen = look_before_open(path, 1, "cannot be opened", why, why_size);
    if (seen < 0 || (seen == 0 && !create)) return -1;
    // O_CREAT without O_EXCL: another engine may create it at the same
    // moment; O_NOFOLLOW still refuses a link planted there.
    return open_checked(path, O_RDWR | (create ? O_CREAT : 0), 1, why, why_size);
}

int create_new_file(const char* path, int mode, char* why, size_t why_size) {
    for (int attempt = 0;; attempt++) {
        const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST || attempt > 0) break;
        // Removing a link removes the link itself, never its target.
        struct stat st;
        if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            break;
        }
        if (::unlink(path) != 0 && errno != ENOENT) break;
    }
    set_system_why(why, why_size, "cannot be created");
    return -1;
}
