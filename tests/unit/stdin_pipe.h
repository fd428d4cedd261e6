// Standard input replaced by a pipe the test writes to, and put back.
#pragma once

#include <unistd.h>

#include <cstdio>

struct StdinPipe {
    int saved_fd = -1;
    int write_fd = -1;

    // False when the pipe could not be put in place.
    bool open() {
        int p[2];
        if (pipe(p) != 0) return false;
        std::fflush(stdin);
        saved_fd = dup(0);
        if (saved_fd < 0 || dup2(p[0], 0) < 0) return false;
        ::close(p[0]);
        write_fd = p[1];
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        std::clearerr(stdin);
        return true;
    }
    // End of input for the reader.
    void close_writer() {
        if (write_fd >= 0) ::close(write_fd);
        write_fd = -1;
    }
    void close() {
        close_writer();
        if (saved_fd >= 0) {
            dup2(saved_fd, 0);
            ::close(saved_fd);
        }
        saved_fd = -1;
        std::clearerr(stdin);
    }
};
