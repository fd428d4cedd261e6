#include "platform/input.h"

#include <poll.h>
#include <unistd.h>

int input_waiting(FILE* in) {
#ifdef __GLIBC__
    // Characters already in the stream (read-ahead or pushed back with
    // ungetc) are invisible to poll.
    if (in->_IO_read_ptr < in->_IO_read_end) return 1;
#endif
    pollfd p;
    p.fd = fileno(in);
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, 0);
    if (r < 0) return 0;
    // End of input and errors also count: the next read will not block.
    return r > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ? 1 : 0;
}

int read_line(FILE* in, char* buf, int size) {
    int n = 0;
    int c;
    int got = 0;
    while ((c = std::fgetc(in)) != EOF) {
        got = 1;
        if (c == '\n') break;
        if (n < size - 1) buf[n++] = static_cast<char>(c);
    }
    if (n > 0 && buf[n - 1] == '\r') n--;
    buf[n] = '\0';
    return got;
}

int input_is_terminal(FILE* in) { return isatty(fileno(in)) ? 1 : 0; }
