/*
 * Writes what the search reports as plain text lines on standard output, for the console and
 * xboard. use_xboard_mode installs the single TextReporter, and the search then calls it through
 * the reporter pointer. The reporter keeps no state of its own: depth, clock and node count are
 * read from the search's globals when a line is printed.
 */
#include "interface/report.h"

#include <cstdio>

#include "position/notation.h"
#include "search/output.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timecontrol.h"

int xboard_mode;

namespace {

// The console and xboard: a thinking line is depth, score, centiseconds,
// nodes and the variation in standard notation.
class TextReporter : public Reporter {
public:
    void best_line(int score) override {
        print_head(score);
        static char text[VARIATION_TEXT_SIZE];
        variation_text(text);
        std::printf("%s\n", text);
    }
    void bound_line(int score, Move* move, LineBound kind) override {
        // Indexed by kind, so the marks must stay in the order of LineBound.
        static const char* const MARK[] = {"!", "!!", "??"};
        print_head(score);
        char san[SAN_SIZE];
        made_move_san(san, move);
        std::printf("%s %s\n", san, MARK[kind]);
    }
    void line_of_many(int, int score) override { best_line(score); }
    void book_move(const Move& m) override {
        char san[SAN_SIZE];
        move_to_san(san, m);
        // The four zeros stand where a thinking line has depth, score, time and nodes.
        std::printf("0 0 0 0 %s (Book Move)\n", san);
    }
    void search_status(long cs, long nodes, int depth, int left, int total, const char* move) override {
        // xboard before "protover 2" takes the line without the move.
        if (xboard_mode == 1) std::printf("stat01: %ld %ld %d %d %d\n", cs, nodes, depth, left, total);
        else std::printf("stat01: %ld %ld %d %d %d %s\n", cs, nodes, depth, left, total, move);
    }
    void chat(ChatKind kind, const char* text) override {
        static const char* const WORD[] = {"whisper", "kibitz", "ptell", "resign"};
        // WORD follows the order of ChatKind. An empty text leaves the word alone, without a
        // trailing blank.
        if (text[0]) std::printf("tellics %s %s\n", WORD[kind], text);
        else std::printf("tellics %s\n", WORD[kind]);
    }
    void result(const char* text) override { std::printf("%s\n", text); }

private:
    static void print_head(int score) {
        std::printf("%2d %7ld %5ld %8ld  ", iter_depth, static_cast<long>(score),
                    static_cast<long>(elapsed_cs(read_clock(), search_start)), static_cast<long>(node_count));
    }
};

TextReporter text_reporter;

}  // namespace

// Also serves to switch back from UCI: assigning a fresh ClockRules drops rules such as
// fixed_time_whole that use_uci turned on, so it must come before opponent_clock is set. Modes 1
// and 2 differ here only in the stored xboard_mode.
void use_xboard_mode(int mode) {
    xboard_mode = mode;
    reporter = &text_reporter;
    program_attached = mode != 0;
    clock_rules = ClockRules();
    clock_rules.opponent_clock = mode != 0;
    search_input_poll = nullptr;
}
