#include "interface/commands.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "interface/config.h"
#include "interface/display.h"
#include "interface/edit.h"
#include "interface/game.h"
#include "interface/tools.h"
#include "partner/partner.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/perft.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"

int display_on = 1;
int auto_mode;
int edit_mode;
int edit_color;
int force_mode;
int fritz_mode;
int perft_depth = 4;

// Reads an optionally signed decimal number after blanks, clamped to the int
// range. Returns 1 and advances *s past it when one was read.
int read_number(const char** s, int* out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(*s, &end, 10);
    if (end == *s) return 0;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = static_cast<int>(v);
    *s = end;
    return 1;
}

void set_variant(Variant v) {
    variant = v;
    set_piece_values(v);
}

void reset_game(int clear_tables) {
    set_variant(NORMAL);
    init_game();
    phase = OPENING;
    compute_hash();
    if (clear_tables) {
        clear_tt();
        load_text_book();
        reset_ecache();
    }
    force_mode = 0;
    fixed_move_time = 0;
    pn_root_black = 0;
    computer_side = BLACK;
    game_ply = 0;
    book_learn_count = 0;
    own_rating = opp_rating = 2000;
}

int read_seconds_line() {
    char answer[LINE_SIZE];
    if (!read_line(stdin, answer, LINE_SIZE)) answer[0] = '\0';
    const char* s = answer;
    int seconds = 0;
    if (!read_number(&s, &seconds) || seconds < 0) return 0;
    return seconds > INT_MAX / 100 ? INT_MAX / 100 : seconds;
}

namespace {

// ---- argument parsing ----

// The argument text at a fixed position after the command word; empty when
// the line is shorter.
const char* arg_at(const char* line, size_t pos) {
    return std::strlen(line) >= pos ? line + pos : "";
}

int number_at(const char* line, size_t pos, int* out) {
    const char* s = arg_at(line, pos);
    return read_number(&s, out);
}

// ---- texts ----

const char* const HELP_LINES[] = {
    "diagram/d:       toggle diagram display",
    "exit/quit:       terminate Kolvo",
    "go:              make Kolvo play the side to move",
    "new:             start a new game",
    "level <x>:       the xboard style command to set time",
    "  <x> should be in the form: <a> <b> <c> where:",
    "  a -> moves to TC (0 if using an ICS style TC)",
    "  b -> minutes per game",
    "  c -> increment in seconds",
    "nodes:           outputs the number of nodes searched",
    "nps:             outputs Kolvo's NPS in search",
    "perft <x>:       compute raw nodes to depth x",
    "post:            toggles thinking output",
    "xboard:          put Kolvo into xboard mode",
    "test:            run an EPD testsuite",
    "speed:           test movegen and evaluation speed",
    "warranty:        show warranty details",
    "distribution:    show distribution details",
    "prove:           try to prove or disprove the current pos",
    "sd <x>:          limit thinking to depth x",
    "st <x>:          limit thinking to x seconds",
    "setboard <FEN>:  set board to a specified FEN string",
    "undo:            back up a half move",
    "remove:          back up a full move",
    "force:           disable computer moving",
    "auto:            computer plays both sides",
};

const char* const WARRANTY_TEXT =
    "\n"
    "                            NO WARRANTY\n"
    "\n"
    "Kolvo is provided \"as is\", without warranty of any kind, either expressed\n"
    "or implied, including, but not limited to, the implied warranties of\n"
    "merchantability and fitness for a particular purpose. The entire risk as\n"
    "to the quality and performance of the program is with you. Should the\n"
    "program prove defective, you assume the cost of all necessary servicing,\n"
    "repair or correction.\n"
    "\n"
    "In no event, unless required by applicable law or agreed to in writing,\n"
    "will any author or distributor of Kolvo be liable to you for damages,\n"
    "including any general, special, incidental or consequential damages\n"
    "arising out of the use or inability to use the program (including but not\n"
    "limited to loss of data or data being rendered inaccurate or losses\n"
    "sustained by you or third parties or a failure of the program to operate\n"
    "with any other programs), even if such author or distributor has been\n"
    "advised of the possibility of such damages.\n"
    "\n";

const char* const DISTRIBUTION_TEXT =
    "\n"
    "                      COPYING AND DISTRIBUTION\n"
    "\n"
    "You may copy and distribute verbatim copies of Kolvo's source code as you\n"
    "receive it, in any medium, provided that you keep intact all notices that\n"
    "refer to its licence and to the absence of any warranty, and give every\n"
    "other recipient a copy of the licence along with the program. You may\n"
    "modify your copy and distribute such modifications, provided that the\n"
    "modified files carry notices stating that you changed them, and that any\n"
    "work you distribute that contains or is derived from Kolvo is licensed as\n"
    "a whole at no charge to all third parties under the same terms. You may\n"
    "charge a fee for the physical act of transferring a copy.\n"
    "\n";

// ---- handlers: each returns 1 when it handled the line, 0 to let the
// later rows of the table try it ----

int cmd_quit(char*) { shutdown_engine(); }

int cmd_exit(char*) {
    if (!analyze_mode) shutdown_engine();
    analyze_mode = 0;
    pondering = 0;
    time_budget = 0;
    return 1;
}

int cmd_diagram(char*) {
    display_on ^= 1;
    return 1;
}

int cmd_perft(char* line) {
    int depth;
    if (number_at(line, 6, &depth)) {
        if (depth < 0 || depth > MAX_PERFT_DEPTH) {
            std::printf("Perft depth must be between 0 and %d.\n", MAX_PERFT_DEPTH);
            return 1;
        }
        perft_depth = depth;
    }
    perft_nodes = 0;
    TimeStamp start = read_clock();
    perft(perft_depth);
    std::printf("Raw nodes for depth %d: %ld\n", perft_depth, static_cast<long>(perft_nodes));
    std::printf("Time : %.2f\n", elapsed_cs(read_clock(), start) * 0.01);
    return 1;
}

int cmd_new(char*) {
    if (xboard_mode)
        std::printf("tellics set 1 Kolvo %s (%s/%s)\n", KOLVO_VERSION, KOLVO_DATE, rc_fingerprint);
    if (analyze_mode) {
        init_game();
        book_learn_count = 0;
        phase = OPENING;
        compute_hash();
        game_ply = 0;
        return 1;
    }
    reset_game(!fritz_mode);
    sitting = 0;
    play_fast = 0;
    partner_waits = 0;
    partner_dead = 0;
    win_announced = 0;
    hash_history[0] = 0;
    go_count = 0;
    trades_ok = 1;
    auto_mode = 0;
    move_requested = 0;
    check_partner_threats(1);
    reset_hand_values();
    return 1;
}

int cmd_xboard(char*) {
    xboard_mode = 1;
    display_on ^= 1;
    std::signal(SIGINT, SIG_IGN);
    std::printf("\n");
    std::printf("tellics set f5 1=1\n");
    return 1;
}

int cmd_nodes(char*) {
    double nodes = static_cast<double>(node_count);
    std::printf("Number of nodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(node_count),
                nodes > 0 ? 100.0 * static_cast<double>(qnode_count) / nodes : 0.0);
    return 1;
}

int cmd_nps(char*) {
    print_nps_line(think_t1 - think_t0);
    return 1;
}

int cmd_post(char*) {
    post_thinking ^= 1;
    if (xboard_mode) post_thinking = 1;
    return 1;
}

int cmd_nopost(char*) {
    post_thinking = 0;
    return 1;
}

int cmd_nothing(char*) { return 1; }

int cmd_hard(char*) {
    ponder_enabled = 1;
    return 1;
}

int cmd_easy(char*) {
    ponder_enabled = 0;
    return 1;
}

// The pieces assumed in the opponent's hand (bughouse) follow Kolvo's side.
void side_changed() {
    if (variant == BUGHOUSE && holding_text[0]) parse_holding(holding_text);
}

int cmd_white(char*) {
    white_to_move = WHITE;
    pn_root_black = 0;
    computer_side = BLACK;
    side_changed();
    return 1;
}

int cmd_black(char*) {
    white_to_move = BLACK;
    pn_root_black = 1;
    computer_side = WHITE;
    side_changed();
    return 1;
}

int cmd_force(char*) {
    force_mode = 1;
    return 1;
}

int cmd_eval(char*) {
    compute_phase();
    std::printf("Eval: %d\n", eval());
    return 1;
}

int cmd_go(char*) {
    force_mode = 0;
    const int before = computer_side;
    computer_side = white_to_move;
    if (computer_side != before) side_changed();
    move_requested = 1;  // a sitting Kolvo moves all the same
    return 1;
}

int cmd_time(char* line) {
    int v;
    if (number_at(line, 5, &v)) time_left = v;
    return 1;
}

int cmd_otim(char* line) {
    int v;
    if (number_at(line, 5, &v)) opp_time_left = v;
    return 1;
}

int clamp_setting(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

int cmd_level(char* line) {
    const char* s = arg_at(line, 6);
    int moves = moves_per_tc, minutes = tc_minutes, seconds = 0, increment = tc_increment;
    if (std::strchr(s, ':')) {
        // moves minutes:seconds increment
        seconds = tc_seconds;
        if (read_number(&s, &moves) && read_number(&s, &minutes) && *s == ':') {
            s++;
            if (read_number(&s, &seconds)) read_number(&s, &increment);
        }
    } else if (read_number(&s, &moves) && read_number(&s, &minutes)) {
        read_number(&s, &increment);
    }
    // Bounded so that the clock arithmetic cannot overflow.
    moves_per_tc = clamp_setting(moves, 10000);
    tc_minutes = clamp_setting(minutes, 100000);
    tc_seconds = clamp_setting(seconds, 100000);
    tc_increment = clamp_setting(increment, 100000);
    time_left = opp_time_left = (tc_minutes * 60 + tc_seconds) * 100;
    fixed_move_time = 0;
    time_bank = 0;
    return 1;
}

int cmd_rating(char* line) {
    const char* s = arg_at(line, 7);
    if (read_number(&s, &own_rating)) read_number(&s, &opp_rating);
    if (own_rating == 0) own_rating = 2000;
    if (opp_rating == 0) opp_rating = 2000;
    return 1;
}

int cmd_holding(char* line) {
    parse_holding(line);
    reset_ecache();
    return 1;
}

int cmd_variant(char* line) {
    struct Name {
        const char* text;
        Variant v;
        int giveaway;  // -1 unchanged
    };
    static const Name NAMES[] = {
        {"normal", NORMAL, -1},   {"crazyhouse", CRAZYHOUSE, -1}, {"bughouse", BUGHOUSE, -1},
        {"suicide", SUICIDE, 0},  {"giveaway", SUICIDE, 1},       {"losers", LOSERS, -1},
    };
    for (const Name& n : NAMES) {
        if (!std::strstr(line, n.text)) continue;
        set_variant(n.v);
        if (n.giveaway >= 0) giveaway = n.giveaway;
        load_text_book();
        break;
    }
    compute_hash();
    clear_tt();
    reset_ecache();
    return 1;
}

int cmd_analyze(char*) {
    analyze_mode = 1;
    pondering = 1;
    // While editing, analysis starts once the position is complete (".").
    if (!edit_mode) think();
    ply = 0;
    return 1;
}

int cmd_undo(char*) {
    std::printf("Move number : %d\n", game_ply);
    if (game_ply > 0) {
        take_back_move();
        pn_root_black ^= 1;
    }
    return 1;
}

int cmd_remove(char*) {
    if (game_ply > 1) {
        take_back_move();
        take_back_move();
    }
    return 1;
}

int cmd_edit(char*) {
    edit_begin();
    return 1;
}

int cmd_edit_done(char*) { return edit_finish(); }

int cmd_edit_line(char* line) { return edit_line(line); }

int cmd_partner(char* line) {
    set_partner(arg_at(line, 7));
    return 1;
}

int cmd_dollar_partner(char* line) {
    set_partner(arg_at(line, 8));
    return 1;
}

int cmd_ptell(char* line) {
    handle_ptell(line);
    return 1;
}

int cmd_test(char*) {
    run_epd_suite();
    return 1;
}

int cmd_st(char* line) {
    int v;
    if (number_at(line, 3, &v)) {
        if (v < 0 || v > INT_MAX / 100) {
            std::printf("Time per move out of range: %d\n", v);
            return 1;
        }
        fixed_move_time = v * 100;
    }
    return 1;
}

int cmd_book(char*) {
    build_binbook();
    return 1;
}

int cmd_speed(char*) {
    speed_test();
    return 1;
}

int cmd_result(char* line) {
    if (!learning_enabled) return 1;
    const char* s = arg_at(line, 7);
    if (std::strstr(s, "1-0")) learn_book(computer_side == WHITE ? 1 : 0);
    else if (std::strstr(s, "0-1")) learn_book(computer_side == BLACK ? 1 : 0);
    else if (std::strstr(s, "1/2-1/2")) learn_book(2);
    return 1;
}

int cmd_prove(char*) {
    std::printf("\nMax time to search (s): ");
    search_start = read_clock();
    pn_time_budget = read_seconds_line() * 100;
    std::printf("\n");
    // As with analysis, no search on a position still being edited (its
    // input poll would also take the "." that ends editing).
    if (edit_mode) {
        std::printf("No proof while the position is being edited.\n");
        return 1;
    }
    prove_position();
    return 1;
}

int cmd_ping(char* line) {
    static int number;
    number_at(line, 5, &number);
    std::printf("pong %d\n", number);
    return 1;
}

int cmd_fritz(char*) {
    fritz_mode = 1;
    return 1;
}

int cmd_reset(char*) {
    reset_game(1);
    return 1;
}

int cmd_setboard(char* line) {
    if (!read_fen(arg_at(line, 9))) {
        std::printf("%s\n", fen_refusal());
        return 1;
    }
    // The old game record does not belong to the new position.
    game_ply = 0;
    hash_history[0] = hash;
    return 1;
}

int cmd_buildegtb(char*) {
    variant = SUICIDE;
    build_egtb();
    return 1;
}

int cmd_lookup(char*) {
    variant = SUICIDE;
    stb_lookup();
    return 1;
}

int cmd_sd(char* line) {
    int v;
    if (number_at(line, 3, &v)) {
        if (v < 1) v = 1;
        if (v > MAX_SEARCH_DEPTH) v = MAX_SEARCH_DEPTH;
        max_depth = v;
    }
    std::printf("New max depth set to: %d\n", max_depth);
    return 1;
}

int cmd_auto(char*) {
    auto_mode = 1;
    return 1;
}

int cmd_protover(char*) {
    std::printf("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n");
    std::printf("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n");
    std::printf("feature myname=\"Kolvo %s%s\"\n", KOLVO_VERSION, search_profile == PROFILE_MODERN ? " modern" : "");
    std::printf("feature variants=\"normal,bughouse,crazyhouse,suicide,giveaway,losers\"\n");
    std::printf("feature option=\"Search -combo classic /// %smodern\"\n", search_profile == PROFILE_MODERN ? "*" : "");
    std::printf("feature colors=1 ics=0 name=0 pause=0 done=1\n");
    xboard_mode = 2;
    return 1;
}

// Chooses the search profile by name; an unknown name keeps the current one.
void choose_profile(const char* name) {
    if (set_search_profile(name)) std::printf("Search profile: %s\n", search_profile_name());
    else std::printf("Error (unknown search profile, classic or modern): %s\n", name);
}

// "option NAME=VALUE" (the line arrives in lower case): the engine options
// announced at protover.
int cmd_option(char* line) {
    const char* p = line + 6;
    while (*p == ' ') p++;
    if (std::strncmp(p, "search=", 7) == 0) choose_profile(p + 7);
    else std::printf("Error (unknown option): %s\n", p);
    return 1;
}

// "search" shows the search profile, "search NAME" chooses it.
int cmd_search(char* line) {
    const char* p = line + 6;
    if (*p != ' ' && *p != '\0') return 0;
    while (*p == ' ') p++;
    if (*p == '\0') std::printf("Search profile: %s\n", search_profile_name());
    else choose_profile(p);
    return 1;
}

int cmd_rejected(char*) {
    std::printf("Interface does not support a required feature...expect trouble.\n");
    return 1;
}

int cmd_warranty(char*) {
    std::printf("%s", WARRANTY_TEXT);
    return 1;
}

int cmd_distribution(char*) {
    std::printf("%s", DISTRIBUTION_TEXT);
    return 1;
}

int cmd_help(char*) {
    char dashes[50];
    std::memset(dashes, '-', 49);
    dashes[49] = '\0';
    std::printf("\n%s\n\n", dashes);
    for (const char* l : HELP_LINES) std::printf("%s\n", l);
    std::printf("\n%s\n\n", dashes);
    display_on = 0;
    return 1;
}

// ---- the table ----

enum Match { EXACT, PREFIX, EDIT_ONLY };

struct Command {
    const char* word;
    size_t match_len;  // characters compared for PREFIX (0: the whole word)
    Match match;
    int (*handler)(char* line);
};

const Command COMMANDS[] = {
    {"quit", 0, EXACT, cmd_quit},
    {"exit", 0, EXACT, cmd_exit},
    {"diagram", 0, EXACT, cmd_diagram},
    {"d", 0, EXACT, cmd_diagram},
    {"perft", 0, PREFIX, cmd_perft},
    {"new", 0, EXACT, cmd_new},
    {"xboard", 0, EXACT, cmd_xboard},
    {"nodes", 0, EXACT, cmd_nodes},
    {"nps", 0, EXACT, cmd_nps},
    {"post", 0, EXACT, cmd_post},
    {"nopost", 0, EXACT, cmd_nopost},
    {"random", 0, EXACT, cmd_nothing},
    {"hard", 0, EXACT, cmd_hard},
    {"easy", 0, EXACT, cmd_easy},
    {"?", 0, EXACT, cmd_nothing},
    {"white", 0, EXACT, cmd_white},
    {"black", 0, EXACT, cmd_black},
    {"force", 0, EXACT, cmd_force},
    {"eval", 0, EXACT, cmd_eval},
    {"go", 0, EXACT, cmd_go},
    {"time", 0, PREFIX, cmd_time},
    {"otim", 0, PREFIX, cmd_otim},
    {"level", 0, PREFIX, cmd_level},
    {"rating", 0, PREFIX, cmd_rating},
    {"holding", 0, PREFIX, cmd_holding},
    {"variant", 0, PREFIX, cmd_variant},
    {"analyze", 0, PREFIX, cmd_analyze},
    {"undo", 0, PREFIX, cmd_undo},
    {"remove", 5, PREFIX, cmd_remove},
    {"edit", 0, PREFIX, cmd_edit},
    {".", 0, PREFIX, cmd_edit_done},
    {nullptr, 0, EDIT_ONLY, cmd_edit_line},
    {"partner", 0, PREFIX, cmd_partner},
    {"$partner", 0, PREFIX, cmd_dollar_partner},
    {"ptell", 0, PREFIX, cmd_ptell},
    {"test", 0, PREFIX, cmd_test},
    {"st", 0, PREFIX, cmd_st},
    {"book", 0, PREFIX, cmd_book},
    {"speed", 0, PREFIX, cmd_speed},
    {"result", 0, PREFIX, cmd_result},
    {"prove", 0, PREFIX, cmd_prove},
    {"ping", 0, PREFIX, cmd_ping},
    {"fritz", 0, PREFIX, cmd_fritz},
    {"reset", 0, PREFIX, cmd_reset},
    {"setboard", 0, PREFIX, cmd_setboard},
    {"buildegtb", 0, PREFIX, cmd_buildegtb},
    {"lookup", 0, PREFIX, cmd_lookup},
    {".", 0, PREFIX, cmd_nothing},
    {"sd", 0, PREFIX, cmd_sd},
    {"auto", 0, PREFIX, cmd_auto},
    {"protover", 0, PREFIX, cmd_protover},
    {"accepted", 0, PREFIX, cmd_nothing},
    {"option", 0, PREFIX, cmd_option},
    {"search", 0, PREFIX, cmd_search},
    {"rejected", 0, PREFIX, cmd_rejected},
    {"warranty", 0, PREFIX, cmd_warranty},
    {"distribution", 0, PREFIX, cmd_distribution},
    {"help", 0, EXACT, cmd_help},
};

bool matches(const Command& c, const char* line) {
    switch (c.match) {
    case EXACT: return std::strcmp(line, c.word) == 0;
    case PREFIX: {
        size_t n = c.match_len ? c.match_len : std::strlen(c.word);
        return std::strncmp(line, c.word, n) == 0;
    }
    case EDIT_ONLY: return edit_mode != 0;
    }
    return false;
}

}  // namespace

int run_command(char* line) {
    for (const Command& c : COMMANDS)
        if (matches(c, line) && c.handler(line)) return 1;
    return 0;
}
