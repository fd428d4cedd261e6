/*
 * Both transfer loops advance pointer, count and offset together until nothing is left, because
 * pread and pwrite may move fewer bytes than asked and a signal may interrupt them. The stream
 * serves only as the holder of a descriptor.
 */
#include "platform/fileio.h"

#include <cerrno>
#include <ctime>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

long file_size(FILE* f) {
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int read_at(FILE* f, long offset, void* buf, size_t n) {
    char* p = static_cast<char*>(buf);
    while (n > 0) {
        ssize_t got = pread(fileno(f), p, n, offset);
        if (got < 0 && errno == EINTR) continue;
        // Zero means end of file, so a range reaching past the end fails although buf may already
        // hold its first bytes.
        if (got <= 0) return 0;
        p += got;
        n -= static_cast<size_t>(got);
        offset += got;
    }
    return 1;
}

int write_at(FILE* f, long offset, const void* buf, size_t n) {
    const char* p = static_cast<const char*>(buf);
    while (n > 0) {
        ssize_t put = pwrite(fileno(f), p, n, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return 0;
        p += put;
        n -= static_cast<size_t>(put);
        offset += put;
    }
    return 1;
}

int lock_file(FILE* f, int exclusive) {
    for (;;) {
        if (flock(fileno(f), exclusive ? LOCK_EX : LOCK_SH) == 0) return 1;
        if (errno != EINTR) return 0;
    }
}

void unlock_file(FILE* f) { flock(fileno(f), LOCK_UN); }

void sleep_ms(int ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in t, so the next round sleeps only the
    // remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}
