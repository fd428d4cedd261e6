#include "interface/uci_input.h"

#include <cstdarg>
#include <cstring>

#include "interface/report.h"
#include "platform/input.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/timecontrol.h"

FILE* uci_out = stdout;
int uci_stop, uci_quit, uci_ponderhit;
int ponderhit_budget;

namespace {

// Lines held for after the search; reading stops when they fill the queue.
constexpr int QUEUE_LINES = 32;
char queued[QUEUE_LINES][UCI_LINE_SIZE];
int queue_head, queue_count;

// The first word of line, with the blanks around the line removed.
bool is_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') line++;
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return false;
    for (line += n; *line; line++)
        if (*line != ' ' && *line != '\t' && *line != '\r') return false;
    return true;
}

// 1 while the best move of an ended infinite or ponder search waits for
// "stop" or "ponderhit".
int waiting_for_release;

void queue_line(const char* line) {
    // A search that would only end with "stop" ends here: the line waits
    // for its best move, and the input behind the line is not read before.
    if (analyze_mode || pondering || waiting_for_release) uci_stop = 1;
    if (queue_count >= QUEUE_LINES) return;
    std::snprintf(queued[(queue_head + queue_count) % QUEUE_LINES], UCI_LINE_SIZE, "%s", line);
    queue_count += 1;
}

}  // namespace

void uci_reset_search_input() {
    uci_forget_last_line();
    uci_stop = uci_quit = uci_ponderhit = 0;
    node_limit = 0;
    search_move_count = 0;
    ponderhit_budget = 0;
}

namespace {

bool is_search_command(const char* line) {
    return is_word(line, "isready") || is_word(line, "stop") || is_word(line, "quit") || is_word(line, "ponderhit");
}

void run_search_command(const char* line) {
    if (is_word(line, "isready")) {
        uci_send("readyok");
    } else if (is_word(line, "stop")) {
        uci_stop = 1;
    } else if (is_word(line, "quit")) {
        uci_stop = uci_quit = 1;
    } else if (is_word(line, "ponderhit")) {
        uci_ponderhit = 1;
        if (pondering) {
            // From now on the engine's own clock runs: the move gets its
            // budget on top of the time already spent pondering.
            pondering = 0;
            const TimeStamp now = read_clock();
            time_budget = elapsed_cs(now, search_start) + ponderhit_budget;
            // The move's ceiling counts from the hit as well.
            move_ceiling = elapsed_cs(now, move_start) + move_ceiling_for(ponderhit_budget, fixed_move_time != 0, time_left);
            pass_time_limit = move_ceiling;  // (a ponder search is the move's first pass)
        }
    }
}

// Runs the search commands at the head of the queue (those that came after
// a line that waits for the search, once that line has been handled).
void run_queued_search_commands() {
    while (queue_count > 0 && is_search_command(queued[queue_head])) {
        static char line[UCI_LINE_SIZE];
        uci_take_queued_line(line);
        run_search_command(line);
    }
}

}  // namespace

void uci_search_line(const char* line) {
    if (is_search_command(line)) run_search_command(line);
    else queue_line(line);
}

int uci_poll() {
    run_queued_search_commands();
    // Behind a line that waits for the search, input is left unread, so
    // that the commands keep their order.
    while (queue_count == 0 && !uci_quit && input_waiting(stdin)) {
        static char line[UCI_LINE_SIZE];
        if (!read_line(stdin, line, UCI_LINE_SIZE)) {
            uci_stop = uci_quit = 1;  // end of input
            break;
        }
        uci_search_line(line);
    }
    if (node_limit > 0 && node_count >= node_limit) return 1;
    return uci_stop;
}

void uci_wait_for_release(int ponder) {
    waiting_for_release = 1;
    for (;;) {
        run_queued_search_commands();
        if (uci_stop || (ponder && uci_ponderhit)) break;
        static char line[UCI_LINE_SIZE];
        if (!read_line(stdin, line, UCI_LINE_SIZE)) {
            uci_stop = uci_quit = 1;
            break;
        }
        uci_search_line(line);
    }
    waiting_for_release = 0;
}

int uci_take_queued_line(char* buf) {
    if (queue_count == 0) return 0;
    std::snprintf(buf, UCI_LINE_SIZE, "%s", queued[queue_head]);
    queue_head = (queue_head + 1) % QUEUE_LINES;
    queue_count -= 1;
    return 1;
}

void uci_send(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(uci_out, format, args);
    va_end(args);
    std::fputc('\n', uci_out);
    std::fflush(uci_out);
}

void uci_move_text(char* buffer, const Move& m) {
    move_to_coord(buffer, m);
    // Drops name the piece in upper case for either side.
    if (buffer[0] && buffer[1] == '@' && buffer[0] >= 'a' && buffer[0] <= 'z')
        buffer[0] = static_cast<char>(buffer[0] - 'a' + 'A');
}

void uci_score_text(char* buf, int size, int score) {
    if (score > MATE_BOUND) std::snprintf(buf, static_cast<size_t>(size), "mate %d", (MATE - score + 1) / 2);
    else if (score < -MATE_BOUND) std::snprintf(buf, static_cast<size_t>(size), "mate -%d", (MATE + score) / 2);
    else std::snprintf(buf, static_cast<size_t>(size), "cp %d", score);
}
