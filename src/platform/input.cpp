#include "platform/input.h"

#include <poll.h>
#include <unistd.h>

int input_waiting(FILE* in) { return input_wait(in, 0); }

int input_wait(FILE* in, int ms) {
#ifdef __GLIBC__
    // Characters already in the stream (read-ahead or pushed back with
    // ungetc) are invisible to poll.
    if (in->_IO_read_ptr < in->_IO_read_end) return 1;
#endif
    pollfd p;
    p.fd = fileno(in);
    p.events = POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, ms > 0 ? ms : 0);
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

namespace {

char held_lines[HELD_LINES][LINE_SIZE];
int first_held;  // index of the first held line in the ring
int held_count;

char* held_slot(int i) { return held_lines[(first_held + i) % HELD_LINES]; }

}  // namespace

int hold_line_last(const char* text) {
    if (held_count == HELD_LINES) return 0;
    std::snprintf(held_slot(held_count), LINE_SIZE, "%s", text);
    held_count += 1;
    return 1;
}

int take_first_held_line(char* buf) {
    if (held_count == 0) return 0;
    std::snprintf(buf, LINE_SIZE, "%s", held_slot(0));
    first_held = (first_held + 1) % HELD_LINES;
    held_count -= 1;
    return 1;
}

int held_line_count() { return held_count; }

const char* held_line_at(int i) { return held_slot(i); }
