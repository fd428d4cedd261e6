#include <cstdio>
#include <cstring>

#include "eval/nnue.h"
#include "interface/game.h"
#include "platform/datadir.h"
#include "search/search.h"

namespace {

void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: kolvo [--help | --version]\n"
                 "       kolvo --search classic|modern\n"
                 "Chess engine for normal chess, crazyhouse, bughouse, suicide (giveaway)\n"
                 "and losers. It reads xboard protocol or console commands on standard\n"
                 "input (type 'help' at the prompt) and answers on standard output.\n"
                 "Its files are those of the current directory when that holds kolvo.rc,\n"
                 "otherwise those of the per-user data directory ($XDG_DATA_HOME/kolvo,\n"
                 "by default ~/.local/share/kolvo), filled from the installed data on\n"
                 "first start. \"--search modern\" plays with the modern search profile\n"
                 "instead of the classic one. See kolvo(6).\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The network is looked for in the working directory, once it is chosen.
    nnue_hold_loading(1);
    if (argc == 3 && std::strcmp(argv[1], "--search") == 0) {
        if (!set_search_profile(argv[2])) {
            std::fprintf(stderr, "kolvo: unknown search profile '%s' (classic or modern)\n", argv[2]);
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
        if (argc == 2) std::fprintf(stderr, "kolvo: unknown option '%s'\n", arg);
        else std::fprintf(stderr, "kolvo: too many arguments\n");
        print_usage(stderr);
        return 2;
    }
    enter_data_dir();
    startup();
    nnue_hold_loading(0);
    command_loop();
}
