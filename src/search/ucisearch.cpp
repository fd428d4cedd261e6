#include "search/ucisearch.h"

#include <cstdarg>
#include <cstring>

#include "platform/input.h"
#include "position/notation.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/tt.h"

int uci_mode;
FILE* uci_out = stdout;
long node_limit;
Move search_moves[MAX_MOVES];
int search_move_count;
int uci_stop, uci_quit, uci_ponderhit;
int ponderhit_budget;

namespace {

// Lines held for after the search; reading stops when they fill the queue.
constexpr int QUEUE_LINES = 32;
char queued[QUEUE_LINES][UCI_LINE_SIZE];
int queue_head, queue_count;

// Table slots sampled for "hashfull".
constexpr uint32_t HASHFULL_SAMPLE = 500;

long elapsed_ms() {
    const TimeStamp now = read_clock();
    return (now.seconds - search_start.seconds) * 1000 + (now.milliseconds - search_start.milliseconds);
}

// Entries in use per thousand, over the first slots of the two main tables.
int hashfull() {
    const uint32_t n = tt_slots < HASHFULL_SAMPLE ? tt_slots : HASHFULL_SAMPLE;
    if (n == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < n; i++) used += (tt_lines[i].deep.flags != 0) + (tt_lines[i].always.flags != 0);
    return static_cast<int>(used * 1000 / (2 * n));
}

// The first word of line, with the blanks around the line removed.
bool is_word(const char* line, const char* word) {
    while (*line == ' ' || *line == '\t') line++;
    const size_t n = std::strlen(word);
    if (std::strncmp(line, word, n) != 0) return false;
    for (line += n; *line; line++)
        if (*line != ' ' && *line != '\t' && *line != '\r') return false;
    return true;
}

// The last full info line of the search (an iteration or a root move that
// raised alpha): what the final line repeats, with the figures of the end.
struct LastLine {
    bool sent;
    long nodes;
    int depth, seldepth;
    Move first;  // the variation's first move
    char score[32];
    char pv[PV_TEXT_SIZE * 2];
};
LastLine last_line;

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

int root_move_allowed(const Move& m) {
    if (search_move_count == 0) return 1;
    for (int i = 0; i < search_move_count; i++)
        if (same_move(m, search_moves[i])) return 1;
    return 0;
}

void uci_reset_search_input() {
    last_line.sent = false;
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

namespace {

// The moves of the line (only, else pv_table row 1) in UCI's coordinates,
// each after a blank; returns their number.
int uci_pv_text(char* pv, size_t size, const Move* only) {
    pv[0] = '\0';
    size_t len = 0;
    int moves = 0;
    auto add = [&](const Move& m) {
        char text[MOVE_TEXT_SIZE];
        uci_move_text(text, m);
        int n = std::snprintf(pv + len, size - len, " %s", text);
        if (n > 0 && len + static_cast<size_t>(n) < size) len += static_cast<size_t>(n);
        moves += 1;
    };
    if (only) {
        add(*only);
    } else {
        const int end = pv_len[1] < MAX_PLY ? pv_len[1] : MAX_PLY;
        for (int j = 1; j < end; j++) add(pv_table[1][j]);
    }
    return moves;
}

// multipv 0: a line without a number.
void send_info(int multipv, int score, const char* bound, int moves, const char* pv) {
    char score_text[32];
    uci_score_text(score_text, sizeof score_text, score);
    char line_number[24] = "";
    if (multipv > 0) std::snprintf(line_number, sizeof line_number, " multipv %d", multipv);
    const long ms = elapsed_ms();
    const long nps = ms > 0 ? node_count * 1000 / ms : 0;
    const int seldepth = moves > iter_depth ? moves : iter_depth;
    uci_send("info depth %d seldepth %d%s score %s%s nodes %ld nps %ld time %ld hashfull %d pv%s", iter_depth,
             seldepth, line_number, score_text, bound, node_count, nps, ms, hashfull(), pv);
}

// The line to repeat with the end's figures before "bestmove".
void remember_last_line(int score, int moves, const char* pv) {
    last_line.sent = true;
    last_line.nodes = node_count;
    last_line.depth = iter_depth;
    last_line.seldepth = moves > iter_depth ? moves : iter_depth;
    last_line.first = pv_table[1][1];
    uci_score_text(last_line.score, sizeof last_line.score, score);
    std::snprintf(last_line.pv, sizeof last_line.pv, "%s", pv);
}

}  // namespace

void print_uci_info(int score, const char* bound, const Move* only) {
    char pv[PV_TEXT_SIZE * 2];
    const int moves = uci_pv_text(pv, sizeof pv, only);
    // The line after an iteration repeats the one of its last root move.
    static long last_nodes = -1;
    static int last_depth, last_score, last_moves;
    if (node_count == last_nodes && iter_depth == last_depth && score == last_score && moves == last_moves &&
        bound[0] == '\0')
        return;
    last_nodes = bound[0] ? -1 : node_count;
    last_depth = iter_depth;
    last_score = score;
    last_moves = moves;
    send_info(0, score, bound, moves, pv);
    if (!bound[0] && !only && moves > 0) remember_last_line(score, moves, pv);
}

void print_uci_line_of_many(int k, int score) {
    char pv[PV_TEXT_SIZE * 2];
    const int moves = uci_pv_text(pv, sizeof pv, nullptr);
    send_info(k, score, "", moves, pv);
    if (k == 1 && moves > 0) remember_last_line(score, moves, pv);
}

void print_uci_final_info(const Move& best) {
    const bool same_line = last_line.sent && same_move(last_line.first, best);
    // Nothing was searched (a book move, the only move), or the last line
    // already tells the end.
    if (node_count == 0 || (same_line && node_count == last_line.nodes)) return;
    const long ms = elapsed_ms();
    const long nps = ms > 0 ? node_count * 1000 / ms : 0;
    if (same_line) {
        uci_send("info depth %d seldepth %d score %s nodes %ld nps %ld time %ld hashfull %d pv%s", last_line.depth,
                 last_line.seldepth, last_line.score, node_count, nps, ms, hashfull(), last_line.pv);
        return;
    }
    // A move no line showed (the search stopped before one): no score to tell.
    char text[MOVE_TEXT_SIZE];
    uci_move_text(text, best);
    const int depth = completed_depth > 0 ? completed_depth : 1;
    uci_send("info depth %d nodes %ld nps %ld time %ld hashfull %d pv %s", depth, node_count, nps, ms, hashfull(),
             text);
}

void report_book_move(const Move& m) {
    if (!uci_mode) return;
    char text[MOVE_TEXT_SIZE];
    uci_move_text(text, m);
    uci_send("info string book move %s", text);
}
