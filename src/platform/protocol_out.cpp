/*
 * Redirects standard output at the descriptor, so that whatever is written to descriptor 1 is
 * caught, not just one stream. A hold points it at a temporary file until release_held_output
 * restores the real output and replays or drops what was kept. Taking the output moves the
 * reader's end to a new stream and leaves stdout on the null device. A hold has to be released
 * first, or take_standard_output would duplicate the temporary file's descriptor.
 */
#include "platform/protocol_out.h"

#include <cstdarg>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
// The stream take_standard_output() returned, once it has been called.
FILE* protocol_stream;
}  // namespace

FILE* take_standard_output() {
    // Set before the steps that can fail, so that after an early return print_file_problem still
    // writes to stdout.
    protocol_stream = stdout;
    std::fflush(stdout);
    const int out_fd = fileno(stdout);
    const int copy = dup(out_fd);
    if (copy < 0) return stdout;
    FILE* out = fdopen(copy, "w");
    if (!out) {
        close(copy);
        return stdout;
    }
    // stdout keeps its descriptor number and only what stands behind it changes; on failure,
    // closing out gives up just the copy.
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, out_fd) < 0) {
        if (null_fd >= 0) close(null_fd);
        std::fclose(out);
        return stdout;
    }
    close(null_fd);
    std::setvbuf(out, nullptr, _IOLBF, 0);
    protocol_stream = out;
    return out;
}

namespace {

// The hold: the temporary file standard output points at, and a copy of
// the real standard output.
FILE* held_file;
int real_out_fd = -1;

void write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<size_t>(w);
    }
}

void show_held_output_at_exit() { release_held_output(1); }

// File problems told while the output was held.
constexpr int KEPT_PROBLEMS = 16;
constexpr int PROBLEM_TEXT_SIZE = 300;
char kept_problems[KEPT_PROBLEMS][PROBLEM_TEXT_SIZE];
int kept_problem_count;

}  // namespace

void hold_standard_output() {
    if (held_file) return;
    std::fflush(stdout);
    FILE* f = std::tmpfile();
    if (!f) return;
    const int copy = dup(STDOUT_FILENO);
    if (copy < 0 || dup2(fileno(f), STDOUT_FILENO) < 0) {
        if (copy >= 0) close(copy);
        std::fclose(f);
        return;
    }
    held_file = f;
    real_out_fd = copy;
    // One registration serves later holds too; when atexit fails the flag stays false and the next
    // hold tries again.
    static bool registered = false;
    if (!registered) registered = std::atexit(show_held_output_at_exit) == 0;
}

void print_file_problem(const char* format, ...) {
    char text[PROBLEM_TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Once the protocol has its own stream, standard output goes nowhere.
    if (protocol_stream && protocol_stream != stdout) {
        std::fprintf(protocol_stream, "info string %s\n", text);
        std::fflush(protocol_stream);
        return;
    }
    std::printf("%s\n", text);
    if (held_file && kept_problem_count < KEPT_PROBLEMS)
        std::snprintf(kept_problems[kept_problem_count++], PROBLEM_TEXT_SIZE, "%s", text);
}

int release_held_output(int show) {
    if (!held_file) return 0;
    // Flushed while the descriptor still points at the temporary file: after the dup2, buffered
    // text would reach the real output even when show is 0.
    std::fflush(stdout);
    dup2(real_out_fd, STDOUT_FILENO);
    close(real_out_fd);
    real_out_fd = -1;
    if (show && lseek(fileno(held_file), 0, SEEK_SET) == 0) {
        char chunk[4096];
        ssize_t n;
        while ((n = read(fileno(held_file), chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) write_all(STDOUT_FILENO, chunk, static_cast<size_t>(n));
    }
    std::fclose(held_file);
    held_file = nullptr;
    if (!show) {
        std::fflush(stdout);
        for (int i = 0; i < kept_problem_count; i++) {
            // The prefix takes 12 characters, the text at most 299 and the newline 1: 312 in a
            // buffer of 316.
            char line[PROBLEM_TEXT_SIZE + 16];
            const int n = std::snprintf(line, sizeof line, "info string %s\n", kept_problems[i]);
            if (n > 0) write_all(STDOUT_FILENO, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
        }
    }
    kept_problem_count = 0;
    return 1;
}
