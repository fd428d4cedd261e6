/*
 * Starts the engine: it sets the defaults, reads the command line, settles the working directory
 * and then hands control to command_loop. Help, version and argument errors return before the data
 * directory is entered, with status 0 for an answer and 2 for an error. The defaults come first so
 * that a profile given with --search replaces the default one.
 */
#include <cstdio>
#include <cstring>

#include "eval/nnue.h"
#include "interface/game.h"
#include "interface/options.h"
#include "interface/report.h"
#include "platform/datadir.h"
#include "platform/input.h"
#include "platform/protocol_out.h"

namespace {

void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: kolvo [--help | --version]\n"
                 "       kolvo --search classic|modern\n"
                 "Chess engine for normal chess, crazyhouse, bughouse, suicide (giveaway)\n"
                 "and losers. It speaks UCI (when the first line is \"uci\") or the xboard\n"
                 "protocol, or reads console commands (type 'help' at the prompt), on\n"
                 "standard input and answers on standard output.\n"
                 "\"--search modern\" (the engine option Search) plays with the stronger\n"
                 "search profile: +234 Elo over the default classic one in normal chess\n"
                 "and +145 in crazyhouse, in games of 10 s + 0.1 s.\n"
                 "Its files are those of the current directory when that holds kolvo.rc,\n"
                 "otherwise those of the per-user data directory ($XDG_DATA_HOME/kolvo,\n"
                 "by default ~/.local/share/kolvo), filled from the installed data on\n"
                 "first start. See kolvo(6).\n");
}

}  // namespace

int main(int argc, char** argv) {
    set_default_settings();
    use_xboard_mode(0);
    // The network is looked for in the working directory, once it is chosen.
    nnue_hold_loading(1);
    if (argc == 3 && std::strcmp(argv[1], "--search") == 0) {
        char why[OPTION_REASON_SIZE];
        // Both protocol bits are passed, and a row matches when it shares either of them. The name
        // is checked by the same table the protocols use, so "MODERN" works as well as "modern".
        if (!set_engine_option(FOR_UCI | FOR_XBOARD, "Search", argv[2], why)) {
            std::fprintf(stderr, "kolvo: %s\n", why);
            print_usage(stderr);
            return 2;
        }
    } else if (argc > 1) {
        const char* arg = argv[1];
        if (argc == 2 && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
            print_usage(stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(arg, "--version") == 0) {
            std::printf("Kolvo %s (%s)\n", KOLVO_VERSION, KOLVO_DATE);
            return 0;
        }
        // One argument left over here is an unknown word or --search without its profile; "--help
        // extra" counts as too many.
        if (argc == 2) std::fprintf(stderr, "kolvo: unknown option '%s'\n", arg);
        else std::fprintf(stderr, "kolvo: too many arguments\n");
        print_usage(stderr);
        return 2;
    }
    // An interface (not a person at a terminal) sees the start-up lines only
    // once its first line shows that it does not speak UCI.
    if (!input_is_terminal(stdin)) hold_standard_output();
    // This comes before startup so that relative file names used from there on resolve in the
    // chosen directory.
    enter_data_dir();
    startup();
    nnue_hold_loading(0);
    command_loop();
}
