/*
 * Runs the text commands typed at the console or sent by an xboard interface, using a command
 * table, a few argument readers and the handlers. run_command walks the table from the top, and
 * the first row that matches the line and whose handler returns 1 ends the walk, so row order and
 * return values together decide what a line means. The handlers steer the search, clocks, books
 * and board largely through globals, some defined here and others declared in the included
 * headers. The value of xboard_mode matters throughout: at zero a prefix row needs the whole word,
 * and several commands answer a missing or bad argument with a hint or the current setting.
 */
#include "interface/commands.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "book/binbook.h"
#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "interface/config.h"
#include "interface/display.h"
#include "interface/edit.h"
#include "interface/game.h"
#include "interface/hint.h"
#include "interface/options.h"
#include "interface/report.h"
#include "interface/tools.h"
#include "partner/partner.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/perft.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"

int display_on = 1;
// Raised by "auto" and dropped by "new" outside analysis; new_game itself leaves it alone, so
// "reset" does too.
int auto_mode;
// While nonzero, the EDIT_ONLY row accepts whatever line reaches it, and "analyze" and "prove"
// start no search.
int edit_mode;
int edit_color;
// Set by "force" and "result", cleared by "go" and by every new_game.
int force_mode;
// cmd_new passes the negation of this as clear_tables, so 1 keeps tables and book across games; no
// command here sets it back to 0.
int fritz_mode;
// The last accepted depth stays here, so a bare "perft" repeats it.
int perft_depth = 4;
int undo_waits;

// Reads an optionally signed decimal number after blanks, clamped to the int
// range. Returns 1 and advances *s past it when one was read.
int read_number(const char** s, int* out) {
    char* end = nullptr;
    errno = 0;
    // strtol saturates at the range of long, and the two compares below finish the job for int:
    // 99999999999 comes out as INT_MAX however wide long is.
    long v = std::strtol(*s, &end, 10);
    // Without digits neither *out nor *s is touched. Callers lean on this: cmd_level and
    // cmd_rating preload the present values and keep them for a number that is missing.
    if (end == *s) return 0;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *out = static_cast<int>(v);
    *s = end;
    return 1;
}

// Moves the variant and its piece values in one step, so that material is not counted with another
// game's values. It does not itself refresh the hash or the tables; cmd_variant does that
// afterwards.
void set_variant(Variant v) {
    variant = v;
    set_piece_values(v);
}

// The giveaway flag is written only for SUICIDE, the one variant that is split by it here; other
// choices leave it as it was. The book is loaded last, when variant and giveaway hold their new
// values.
void choose_variant(const RuleSet& n) {
    set_variant(n.variant);
    if (n.variant == SUICIDE) giveaway = n.giveaway;
    load_text_book();
}

// Forgets what earlier searches stored, including cached evaluations, which would be wrong under
// another variant's rules. root_lost and all_root_lost are cleared together so that they cannot
// disagree.
void clear_search_memory() {
    clear_tt();
    clear_qtt();
    reset_ecache();
    clear_search_tables();
    std::memset(root_lost, 0, sizeof root_lost);
    all_root_lost = 0;
}

// Sets up the start position of variant v. With clear_tables zero, the search tables and the
// loaded book survive, which is what "fritz" asks for; the board, game record, ratings and sides
// are reset either way.
void new_game(Variant v, int giveaway_rules, int clear_tables) {
    set_variant(v);
    giveaway = giveaway_rules;
    init_game();
    phase = OPENING;
    // Has to follow init_game, because the hash describes the board just set up, and has to come
    // before the copy into hash_history below.
    compute_hash();
    if (clear_tables) {
        // A new game searches from the state of a fresh process: no table,
        // move-ordering entry or lost-root-move mark of the old game is left.
        clear_search_memory();
        // Loaded again here because set_variant above may have changed the game the book has to
        // fit.
        load_text_book();
    }
    force_mode = 0;
    fixed_move_time = 0;
    // The start position has White to move, hence 0 here and Kolvo on the black side in the next
    // line.
    pn_root_black = 0;
    computer_side = BLACK;
    game_ply = 0;
    hash_history[0] = hash;
    book_learn_count = 0;
    // 2000 stands for an unknown rating; cmd_rating falls back to the same number when it is given
    // 0.
    own_rating = opp_rating = 2000;
    forget_hint();
}

// Goes back to normal chess whatever was being played, and passes the giveaway flag through
// unchanged.
void reset_game(int clear_tables) { new_game(NORMAL, giveaway, clear_tables); }

int read_seconds_line() {
    char answer[LINE_SIZE];
    // End of input is turned into an empty answer, which read_number refuses, so the result is 0
    // as for any line without a number.
    if (!read_line(stdin, answer, LINE_SIZE)) answer[0] = '\0';
    const char* s = answer;
    int seconds = 0;
    if (!read_number(&s, &seconds) || seconds < 0) return 0;
    // The cap lets a caller convert to centiseconds without overflow: INT_MAX / 100 is 21474836,
    // and times 100 that is 2147483600, still an int. cmd_prove multiplies in this way.
    return seconds > INT_MAX / 100 ? INT_MAX / 100 : seconds;
}

namespace {

// ---- argument parsing ----

// The argument text at a fixed position after the command word; empty when
// the line is shorter.
const char* arg_at(const char* line, size_t pos) {
    // A position equal to the length is allowed and points at the terminator, so it too yields an
    // empty text. Testing the length first keeps the pointer from passing the end of a short line.
    return std::strlen(line) >= pos ? line + pos : "";
}

// *out stays unwritten when 0 is returned, so a caller with an uninitialised variable may read it
// only after a 1.
int number_at(const char* line, size_t pos, int* out) {
    const char* s = arg_at(line, pos);
    return read_number(&s, out);
}

// A command's argument: the text after its word and the blank that follows
// it (the word's size counts its letters and the terminator, one more than
// its length).
template <size_t N>
const char* arg_after(const char* line, const char (&)[N]) {
    // For "st" the array size N is 3, so "st 10" gives "10", while a bare "st" has length 2 and
    // gives the empty text.
    return arg_at(line, N);
}

template <size_t N>
int number_after(const char* line, const char (&)[N], int* out) {
    return number_at(line, N, out);
}

// The text right after a command's word, its leading blanks included.
template <size_t N>
const char* text_after_word(const char* line, const char (&)[N]) {
    return arg_at(line, N - 1);
}

// ---- console answers: what a command expected, and what it has set ----

bool at_console() { return xboard_mode == 0; }

// Tells a bare command, which shows a setting or repeats the last one, from a command with an
// argument that could not be read, which deserves a hint.
bool blank_text(const char* s) {
    while (*s == ' ' || *s == '\t') s++;
    return *s == '\0';
}

void say_expected(const char* word, const char* what, const char* example) {
    std::printf("%s: expected %s, as in \"%s\"\n", word, what, example);
}

void say_time_per_move() {
    // fixed_move_time is kept in centiseconds, hence the division; zero means no fixed time, and
    // the clock settings decide.
    if (fixed_move_time > 0) std::printf("Time per move: %d s\n", fixed_move_time / 100);
    else std::printf("Time per move: not set (the clock decides)\n");
}

void say_time_control() {
    // Zero moves_per_tc means there is no move quota and the base time covers the whole game.
    if (moves_per_tc > 0) std::printf("Time control: %d moves in %d:%02d", moves_per_tc, tc_minutes, tc_seconds);
    else std::printf("Time control: the whole game in %d:%02d", tc_minutes, tc_seconds);
    std::printf(", increment %g s\n", tc_increment_cs / 100.0);
}

// ---- texts ----

// Every command, grouped, one line each.
const char* const HELP_LINES[] = {
    "Moves: in coordinates (e2e4, e7e8q, P@e4)",
    "       or in standard notation (Nf3, exd5, O-O, e8=Q, N@f3, Qh5+).",
    "",
    "Game",
    "  new                start a new game of normal chess, Kolvo playing black",
    "  go                 Kolvo plays the side to move, now and from then on",
    "  white / black      white or black to move, Kolvo playing the other side",
    "  force              Kolvo stops moving: both sides' moves are typed",
    "  auto               Kolvo plays both sides until the game ends",
    "  undo               take back one half move (Kolvo then waits for a command)",
    "  remove             take back a move of each side",
    "  hint               the move Kolvo expects you to play",
    "  bk                 the book moves of this position with their weights",
    "  result <result>    the game's result (1-0, 0-1, 1/2-1/2), for book learning",
    "  reset              new game, tables and books cleared whatever 'fritz' says",
    "Position",
    "  setboard <FEN>     set up a position (crazyhouse hands in brackets: [Qn])",
    "  edit               set up piece by piece (c: colour, #: clear, Pe4, '.' ends)",
    "  variant <name>     normal, crazyhouse, bughouse, suicide, giveaway or losers",
    "  holding <hands>    set the hands, as in holding [QP] [n]",
    "  diagram / d        show or hide the board diagram",
    "Time and depth",
    "  level <m> <t> <i>  m moves (0: all) in t minutes or min:sec, i seconds added",
    "  st <x>             think x seconds per move (0: the clock decides)",
    "  sd <x>             search at most x plies deep",
    "  time / otim <x>    Kolvo's / the opponent's clock in centiseconds",
    "  post / nopost      show or hide the thinking",
    "  hard / easy        think on the opponent's time under xboard, or not",
    "  ? / .              during a search: move now / show its status",
    "Analysis and tests",
    "  analyze            analyse the position until 'exit'",
    "  eval               the static evaluation of the position",
    "  prove              proof-number search of the position (asks for seconds)",
    "  perft <x>          count the move paths x plies deep",
    "  nodes / nps        nodes and speed of the last search",
    "  test               run an EPD test suite (asks for the file)",
    "  speed              test move generation and evaluation speed",
    "  lookup             the suicide endgame table value of the position",
    "Books and tables",
    "  book               build this variant's BinBook from a PGN file (asks for it)",
    "  buildegtb          generate the suicide endgame tables",
    "  fritz              from now on 'new' keeps the tables and the books",
    "Settings",
    "  memory <MB>        size the hash tables and the evaluation cache together",
    "  option <name>=<v>  set OwnBook, Learning, SuicideTables, Search, MultiPV, UseNNUE",
    "  search [profile]   show or choose the search profile: classic or modern",
    "Interface and bughouse",
    "  xboard / protover  switch to the xboard protocol",
    "  ping <n>           answer pong <n>",
    "  rating <a> <b>     Kolvo's and the opponent's ratings",
    "  partner <name>     the bughouse partner ($partner alike)",
    "  ptell <text>       a tell from the partner",
    "  random / accepted  protocol words, nothing to do ('rejected' warns)",
    "Other",
    "  help               this list (also hides the diagram: 'd' shows it)",
    "  warranty           show warranty details",
    "  distribution       show distribution details",
    "  quit / exit        leave Kolvo ('exit' leaves analysis first)",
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
    // Outside analysis "exit" ends the program just as "quit" does; during analysis it only undoes
    // the two flags cmd_analyze set, and the program goes on.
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
    // Only text that is not a number is complained about. A blank argument falls through and runs
    // the stored depth again; away from the console unreadable text does the same.
    if (at_console() && !blank_text(arg_after(line, "perft")) && !number_after(line, "perft", &depth)) {
        say_expected("perft", "a depth", "perft 4");
        return 1;
    }
    if (number_after(line, "perft", &depth)) {
        // The range is checked before perft_depth is written, so a refused depth leaves the stored
        // one for the next bare "perft".
        if (depth < 0 || depth > MAX_PERFT_DEPTH) {
            std::printf("Perft depth must be between 0 and %d.\n", MAX_PERFT_DEPTH);
            return 1;
        }
        perft_depth = depth;
    }
    // The count is gathered in a global, so it has to start from zero on each run or the totals of
    // two runs would add up.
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
    // During analysis "new" only puts the start position on the board and empties the game record.
    // Analysis mode, variant, clocks and search tables stay, since reset_game is not reached.
    if (analyze_mode) {
        init_game();
        book_learn_count = 0;
        phase = OPENING;
        compute_hash();
        game_ply = 0;
        return 1;
    }
    reset_game(!fritz_mode);
    // From here on, state that new_game does not cover is reset: the flags for sitting, partner
    // and trades, automatic play and pending move requests. "reset" calls reset_game alone and so
    // skips this part.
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
    use_xboard_mode(1);
    // This flips the flag instead of clearing it: from its starting value of 1 the diagram is
    // hidden, but after an earlier "d" it would be shown.
    display_on ^= 1;
    // xboard may send an interrupt signal to get an engine's attention, and the default action of
    // that signal would end the process.
    std::signal(SIGINT, SIG_IGN);
    std::printf("\n");
    std::printf("tellics set f5 1=1\n");
    return 1;
}

int cmd_nodes(char*) {
    // Kept as a double so that the share below is a real division; with no nodes searched yet the
    // line shows 0.00% and does not divide by zero.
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
    // At the console "post" toggles, but under an interface it has to mean on, or a repeated
    // "post" would switch the thinking output off.
    if (xboard_mode) post_thinking = 1;
    return 1;
}

int cmd_nopost(char*) {
    post_thinking = 0;
    return 1;
}

// Takes protocol words that call for no action. Returning 1 matters: it stops the walk, so the
// caller does not get the word back as unhandled.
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
    // The last holding text is read again because its meaning depends on the side Kolvo plays.
    // This applies only to variants with a partner board, and only once some holding text has been
    // kept.
    if (rules().partner_board && holding_text[0]) parse_holding(holding_text);
}

// Kolvo gets the side that is not to move, so it waits for a move; a following "go" swaps it to
// White. computer_side must be set before side_changed, which reads the hands from Kolvo's side.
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
    // The phase is worked out from the present position first, as evaluation terms and weights
    // differ between opening, middlegame and endgame.
    compute_phase();
    std::printf("Eval: %d\n", eval());
    return 1;
}

int cmd_go(char*) {
    force_mode = 0;
    // The old side is kept for comparison, so that the hands are read again only when Kolvo really
    // changes sides and not on each "go".
    const int before = computer_side;
    computer_side = white_to_move;
    if (computer_side != before) side_changed();
    move_requested = 1;  // a sitting Kolvo moves all the same
    return 1;
}

// "time" and "otim" given no number at the console.
void say_clocks_kept(const char* word) {
    say_expected(word, "centiseconds", word[0] == 't' ? "time 30000" : "otim 30000");
    std::printf("Clocks (centiseconds): Kolvo %d, opponent %d\n", time_left, opp_time_left);
}

int cmd_time(char* line) {
    int v;
    if (number_after(line, "time", &v)) time_left = v;
    else if (at_console()) say_clocks_kept("time");
    return 1;
}

int cmd_otim(char* line) {
    int v;
    if (number_after(line, "otim", &v)) opp_time_left = v;
    else if (at_console()) say_clocks_kept("otim");
    return 1;
}

// Brings a setting into 0 to hi; negative input becomes 0.
int clamp_setting(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// The increment of "level" in seconds, fractions allowed ("0.1"), into
// centiseconds; 0 when there is no number.
int read_increment_cs(const char** s, int* out_cs) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(*s, &end);
    // strtod also accepts the word "nan", and a NaN is the one value unequal to itself. It is
    // refused here because converting it to int is undefined.
    if (end == *s || !(v == v)) return 0;
    // The cap is 100000 seconds, or 10000000 centiseconds. The comparison is made in double before
    // the cast, so that huge or infinite input does not reach the conversion.
    constexpr double MOST_CS = 100000.0 * 100;
    // The half rounds to the nearest centisecond once the cast truncates: 0.029 seconds gives
    // about 3.4 and becomes 3, where plain truncation would give 2.
    const double cs = v * 100 + 0.5;
    *out_cs = cs < 0 ? 0 : (cs > MOST_CS ? static_cast<int>(MOST_CS) : static_cast<int>(cs));
    *s = end;
    return 1;
}

int cmd_level(char* line) {
    const char* s = arg_after(line, "level");
    // The present settings are the defaults for whatever the line leaves out. Seconds start at 0
    // instead, since a base time without a colon means whole minutes and must not inherit old
    // seconds.
    int moves = moves_per_tc, minutes = tc_minutes, seconds = 0, increment_cs = tc_increment_cs;
    bool complete = false;  // moves and the base time read
    // A colon anywhere in the argument selects the minutes:seconds form. "level 40 2:30 5" reads
    // 40 moves, 2 minutes, 30 seconds and an increment of 500 centiseconds.
    if (std::strchr(s, ':')) {
        // moves minutes:seconds increment
        seconds = tc_seconds;
        // read_number stops at the first character that is not a digit, so after the minutes the
        // pointer must stand exactly on the colon, which is then stepped over.
        if (read_number(&s, &moves) && read_number(&s, &minutes) && *s == ':') {
            s++;
            complete = read_number(&s, &seconds);
            // The increment is optional: if it cannot be read, the one in force stays and the line
            // still counts as complete.
            if (complete) read_increment_cs(&s, &increment_cs);
        }
    } else if (read_number(&s, &moves) && read_number(&s, &minutes)) {
        complete = true;
        read_increment_cs(&s, &increment_cs);
    }
    // At the console an incomplete line changes nothing and shows the settings, with a hint first
    // if something was typed. Under an interface the code goes on and applies what was read, with
    // the defaults for the rest.
    if (at_console() && !complete) {
        if (!blank_text(arg_after(line, "level")))
            say_expected("level", "<moves> <minutes>[:<seconds>] <increment>", "level 40 5 0");
        say_time_control();
        return 1;
    }
    // Bounded so that the clock arithmetic cannot overflow.
    moves_per_tc = clamp_setting(moves, 10000);
    tc_minutes = clamp_setting(minutes, 100000);
    tc_seconds = clamp_setting(seconds, 100000);
    // The classic allocation counts the increment in whole seconds.
    tc_increment_cs = clamp_setting(increment_cs, 100000 * 100);
    // Integer division drops the fraction: an increment of 250 centiseconds counts as 2 seconds
    // here, while tc_increment_cs keeps the exact value.
    tc_increment = tc_increment_cs / 100;
    // Both clocks restart in centiseconds: 2:30 gives 150 * 100 = 15000. At the caps above the
    // result is (6000000 + 100000) * 100 = 610000000, which still fits an int.
    time_left = opp_time_left = (tc_minutes * 60 + tc_seconds) * 100;
    // A new time control replaces a fixed time set by "st", which would otherwise still count as
    // set.
    fixed_move_time = 0;
    time_bank = 0;
    if (at_console()) say_time_control();
    return 1;
}

int cmd_rating(char* line) {
    const char* s = arg_after(line, "rating");
    // The numbers go straight into the globals. The second is optional, and when it is missing the
    // opponent's rating stays as it was.
    if (read_number(&s, &own_rating)) {
        read_number(&s, &opp_rating);
    } else if (at_console()) {
        say_expected("rating", "Kolvo's and the opponent's ratings", "rating 2100 1900");
        std::printf("Ratings: Kolvo %d, opponent %d\n", own_rating, opp_rating);
    }
    // Zero is treated as unknown and replaced by the value new_game starts from.
    if (own_rating == 0) own_rating = 2000;
    if (opp_rating == 0) opp_rating = 2000;
    return 1;
}

int cmd_holding(char* line) {
    parse_holding(line);
    // Scores cached so far were computed with the former hands and must not be reused.
    reset_ecache();
    return 1;
}

int cmd_variant(char* line) {
    bool named = false;
    // The name is searched for anywhere in the line, and the first hit in the order of
    // VARIANT_NAMES wins, so that order settles a line that contains more than one name.
    for (const RuleSet* n : VARIANT_NAMES) {
        if (!std::strstr(line, n->name)) continue;
        choose_variant(*n);
        named = true;
        break;
    }
    // The refresh runs even when no name was recognised and the variant stays the same. It comes
    // after choose_variant so that hash and tables start out under the rules now in force; the
    // board is not set up anew here.
    compute_hash();
    clear_search_memory();
    if (at_console()) {
        if (!named)
            say_expected("variant", "normal, crazyhouse, bughouse, suicide, giveaway or losers", "variant crazyhouse");
        std::printf("Variant: %s\n", variant_name(variant, giveaway));
    }
    return 1;
}

int cmd_analyze(char*) {
    analyze_mode = 1;
    pondering = 1;
    // While editing, analysis starts once the position is complete (".").
    if (!edit_mode) {
        // The search runs inside the handler, so the command returns only when think does.
        think();
        remember_hint(dummy_move);
    }
    ply = 0;
    return 1;
}

int cmd_undo(char*) {
    std::printf("Move number : %d\n", game_ply);
    if (game_ply > 0) {
        take_back_move();
        // One half move back changes the side to move, so this flag flips with it.
        pn_root_black ^= 1;
        // At the console Kolvo would replay the move just taken back at
        // once; it waits for the next line instead, so that a second
        // "undo" can take back the person's move too.
        if (at_console() && white_to_move == computer_side && !force_mode && !analyze_mode) {
            undo_waits = 1;
            std::printf("Kolvo waits for your next command ('undo' again takes back your move too).\n");
        }
    }
    return 1;
}

int cmd_remove(char*) {
    // Two half moves bring the same side back to move, so neither computer_side nor pn_root_black
    // needs a change. With fewer than two played, nothing is taken back.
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

// The result of edit_finish is passed on: when it is 0 the walk continues, and outside editing the
// later "." row swallows the line.
int cmd_edit_done(char*) { return edit_finish(); }

int cmd_edit_line(char* line) { return edit_line(line); }

int cmd_partner(char* line) {
    set_partner(text_after_word(line, "partner"));
    return 1;
}

int cmd_dollar_partner(char* line) {
    set_partner(text_after_word(line, "$partner"));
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
    if (number_after(line, "st", &v)) {
        // The bound keeps the multiplication by 100 within int. Numbers too large for int arrive
        // clamped to INT_MAX and are refused here as well, leaving the old setting; 0 is accepted
        // and hands the decision back to the clock.
        if (v < 0 || v > INT_MAX / 100) {
            std::printf("Time per move out of range: %d\n", v);
            return 1;
        }
        fixed_move_time = v * 100;
    } else if (at_console() && !blank_text(arg_after(line, "st"))) {
        say_expected("st", "a number of seconds", "st 10");
    }
    if (at_console()) say_time_per_move();
    return 1;
}

int cmd_book(char*) {
    // A person at a terminal who mistyped the file name keeps the game.
    build_binbook(at_console() && input_is_terminal(stdin));
    return 1;
}

int cmd_speed(char*) {
    speed_test();
    return 1;
}

int cmd_result(char* line) {
    // The game is over: Kolvo plays no more moves in it (until "go" or "new").
    force_mode = 1;
    // Tested after force_mode is set, so the game stops even when nothing is learned from it.
    if (!learning_enabled) return 1;
    const char* s = arg_after(line, "result");
    // learn_book gets 1 when Kolvo's side won, 0 when it lost and 2 for a draw: with Kolvo black,
    // "1-0" passes 0. Searching within the text allows a comment after the result; a text with
    // none of the three teaches nothing.
    if (std::strstr(s, "1-0")) learn_book(computer_side == WHITE ? 1 : 0);
    else if (std::strstr(s, "0-1")) learn_book(computer_side == BLACK ? 1 : 0);
    else if (std::strstr(s, "1/2-1/2")) learn_book(2);
    return 1;
}

int cmd_prove(char*) {
    std::printf("\nMax time to search (s): ");
    search_start = read_clock();
    // The answer is read before the edit check, so that the typed seconds are not taken for the
    // next command. An unreadable answer gives a budget of 0.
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
    // Static, and untouched when no number is read: away from the console a bare "ping" answers
    // with the previous number, or 0 the first time.
    static int number;
    if (!number_after(line, "ping", &number) && at_console()) {
        say_expected("ping", "a number", "ping 1");
        return 1;
    }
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
    // A refused position returns before the game record is cleared, so "undo" still works on the
    // game in progress.
    if (!read_fen(arg_after(line, "setboard"))) {
        std::printf("Illegal position: %s; board unchanged.\n", fen_refusal());
        return 1;
    }
    // The old game record does not belong to the new position.
    game_ply = 0;
    hash_history[0] = hash;
    return 1;
}

int cmd_buildegtb(char*) {
    // The tables belong to suicide chess, so the variant is switched before they are generated.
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
    if (number_after(line, "sd", &v)) {
        // Out-of-range depths are pulled to the nearest limit, not refused: "sd 0" becomes 1.
        if (v < 1) v = 1;
        if (v > MAX_SEARCH_DEPTH) v = MAX_SEARCH_DEPTH;
        max_depth = v;
    } else if (at_console()) {
        if (!blank_text(arg_after(line, "sd"))) say_expected("sd", "a depth in plies", "sd 6");
        std::printf("Max depth: %d\n", max_depth);
        return 1;
    }
    std::printf("New max depth set to: %d\n", max_depth);
    return 1;
}

int cmd_auto(char*) {
    auto_mode = 1;
    return 1;
}

int cmd_protover(char*) {
    // The features announced here bind the handlers: ping=1 and setboard=1 promise those two
    // commands, time=1 asks for "time" and "otim", and usermove=0 has moves sent bare, without a
    // command word in front.
    std::printf("feature ping=1 setboard=1 playother=0 san=0 usermove=0 time=1\n");
    std::printf("feature draw=0 sigint=0 sigterm=0 reuse=1 analyze=1\n");
    std::printf("feature myname=\"Kolvo %s%s\"\n", KOLVO_VERSION, search_profile == PROFILE_MODERN ? " modern" : "");
    std::printf("feature variants=\"normal,bughouse,crazyhouse,suicide,giveaway,losers\"\n");
    std::printf("feature memory=1\n");
    print_xboard_option_features(stdout);
    // done=1 has to stand in the last feature line, because it tells the interface that the list
    // is complete.
    std::printf("feature colors=1 ics=0 name=0 pause=0 done=1\n");
    use_xboard_mode(2);
    return 1;
}

// "memory N": the tables' megabytes, shared as "Hash" shares them.
int cmd_memory(char* line) {
    int mb;
    char why[OPTION_REASON_SIZE];
    if (!number_after(line, "memory", &mb)) {
        std::printf("Error (memory needs a number of megabytes): %s\n", line);
    } else if (!set_table_megabytes(mb, why)) {
        // A number beyond the reader's range is read capped: the refusal
        // names the typed number, not the cap.
        const char* typed = arg_after(line, "memory");
        while (*typed == ' ' || *typed == '\t') typed++;
        char* end = nullptr;
        // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
        // be mistaken for a new one.
        errno = 0;
        const long long v = std::strtoll(typed, &end, 10);
        // Either test shows that mb is not the typed number: 99999999999 fits long long but
        // differs from the clamped mb, and a still longer number sets ERANGE. Otherwise the reason
        // given by set_table_megabytes stands.
        if (errno == ERANGE || v != mb)
            std::snprintf(why, sizeof why, "table size %.*s MB is outside 1 to %d", static_cast<int>(end - typed),
                          typed, max_table_megabytes());
        std::printf("Error (%s): %s\n", why, line);
    }
    return 1;
}

// The xboard option called name (any case), null when there is none.
const EngineOption* xboard_option(const char* name) {
    for (int i = 0; i < ENGINE_OPTION_COUNT; i++)
        if ((ENGINE_OPTIONS[i].protocols & FOR_XBOARD) && strcasecmp(ENGINE_OPTIONS[i].name, name) == 0)
            return &ENGINE_OPTIONS[i];
    return nullptr;
}

// "option NAME=VALUE" from the interface's settings dialogue; a button
// comes as "option NAME".
int cmd_option(char* line) {
    const char* s = arg_after(line, "option");
    const char* eq = std::strchr(s, '=');
    char name[64], why[OPTION_REASON_SIZE];
    // The name ends at the first '=', so a value may itself contain further ones; without any, the
    // whole text is the name.
    const size_t n = eq ? static_cast<size_t>(eq - s) : std::strlen(s);
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(n), s);
    const EngineOption* o = xboard_option(name);
    const bool button = o && o->kind == OPTION_BUTTON;
    // A missing '=' is accepted only for a known button, which is then passed on with an empty
    // value.
    if (!eq && !button) std::printf("Error (option needs NAME=VALUE): %s\n", line);
    else if (!set_engine_option(FOR_XBOARD, name, eq ? eq + 1 : "", why)) std::printf("Error (%s): %s\n", why, line);
    else if (at_console()) std::printf("%s: %s\n", o->name, button ? "done" : o->value());
    return 1;
}

// "search" shows the search profile, "search NAME" chooses it as the option
// Search does (an unknown name keeps the current one).
int cmd_search(char* line) {
    const char* p = line + (sizeof "search" - 1);
    // Under an interface the table matches by prefix, so a longer word beginning with "search"
    // also gets here; returning 0 hands it to the later rows.
    if (*p != ' ' && *p != '\0') return 0;
    while (*p == ' ') p++;
    char why[OPTION_REASON_SIZE];
    if (*p != '\0' && !set_engine_option(FOR_XBOARD, "Search", p, why)) std::printf("Error (%s): %s\n", why, line);
    else std::printf("Search profile: %s\n", search_profile_name());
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

int cmd_hint(char*) {
    print_hint();
    return 1;
}

int cmd_bk(char*) {
    print_book_moves();
    return 1;
}

int cmd_help(char*) {
    char dashes[50];
    // 49 dashes and the terminator fill the array exactly.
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

// One row of the table. word is null only in the EDIT_ONLY row, whose match looks at edit_mode and
// not at the text. The handler gets the whole line, command word included.
struct Command {
    const char* word;
    // Used only away from the console: there the first five letters of "remove" are enough, while
    // the console wants the full word.
    size_t match_len;  // characters compared for PREFIX (0: the whole word)
    Match match;
    int (*handler)(char* line);
};

// Order matters. While editing, rows above the EDIT_ONLY one still work as commands, and other
// lines, such as "Pe4", go to edit_line; rows below it are reached only if that returns 0. "."
// stands twice: first to end editing, later to be swallowed. Under an interface a PREFIX row also
// catches longer words, so a new row must not be hidden by a shorter word above it.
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
    {"search", 0, PREFIX, cmd_search},
    {"rejected", 0, PREFIX, cmd_rejected},
    {"memory", 0, PREFIX, cmd_memory},
    {"option", 0, PREFIX, cmd_option},
    {"warranty", 0, PREFIX, cmd_warranty},
    {"distribution", 0, PREFIX, cmd_distribution},
    {"help", 0, EXACT, cmd_help},
    {"hint", 0, EXACT, cmd_hint},
    {"bk", 0, EXACT, cmd_bk},
};

bool matches(const Command& c, const char* line) {
    switch (c.match) {
    case EXACT: return std::strcmp(line, c.word) == 0;
    case PREFIX: {
        // At the console a command is a whole word: "stop" is no "st".
        if (at_console()) {
            const size_t n = std::strlen(c.word);
            // line[n] is looked at only after n characters have matched, so the line is at least
            // that long and the index stays within it.
            return std::strncmp(line, c.word, n) == 0 && (line[n] == '\0' || line[n] == ' ');
        }
        size_t n = c.match_len ? c.match_len : std::strlen(c.word);
        return std::strncmp(line, c.word, n) == 0;
    }
    case EDIT_ONLY: return edit_mode != 0;
    }
    return false;
}

}  // namespace

// Fills out with at most max words and returns how many were stored. The row without a word is
// skipped, and "." can appear twice because it has two rows. The pointers lead to the table's own
// literals, so they stay valid and must not be freed.
int command_words(const char** out, int max) {
    int n = 0;
    for (const Command& c : COMMANDS)
        if (c.word && n < max) out[n++] = c.word;
    return n;
}

// Returns 1 once a handler has taken the line, else 0. A move such as "e2e4" matches no row
// outside editing and so comes back to the caller with 0.
int run_command(char* line) {
    for (const Command& c : COMMANDS)
        if (matches(c, line) && c.handler(line)) return 1;
    return 0;
}
