/*
 * Duplicates the output descriptor for the new stream, then redirects the old one; a failed step
 * closes what was opened and hands back stdout.
 */
#include "platform/protocol_out.h"

#include <fcntl.h>
#include <unistd.h>

FILE* take_standard_output() {
    // Text buffered earlier must leave before the descriptor changes target.
    std::fflush(stdout);
    const int out_fd = fileno(stdout);
    const int copy = dup(out_fd);
    if (copy < 0) return stdout;
    FILE* out = fdopen(copy, "w");
    if (!out) {
        close(copy);
        return stdout;
    }
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd < 0 || dup2(null_fd, out_fd) < 0) {
        if (null_fd >= 0) close(null_fd);
        std::fclose(out);
        return stdout;
    }
    close(null_fd);
    std::setvbuf(out, nullptr, _IOLBF, 0);
    return out;
}
