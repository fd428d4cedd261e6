#include "interface/uci.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "interface/commands.h"
#include "interface/game.h"
#include "interface/options.h"
#include "interface/report.h"
#include "interface/uci_input.h"
#include "partner/partner.h"
#include "platform/protocol_out.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "proof/pn.h"
#include "search/modern.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"

namespace {

// A time limit that never runs out in practice (centiseconds, about a
// month), small enough that the clock arithmetic stays within int.
constexpr long FOREVER_CS = INT_MAX / 8;
constexpr long MAX_CLOCK_MS = FOREVER_CS * 10;

// The last "position" command that set a position up; a refused one
// brings it back.
char last_position[UCI_LINE_SIZE] = "position startpos";
int position_given;
// Why the position the interface has is not the one set up here (the last
// "position" was refused, or its moves stopped early); "" when it is.
constexpr int PROBLEM_SIZE = 320;
char position_problem[PROBLEM_SIZE];
// The largest clock seen since the game began: the base time of the
// control, which the time allocation compares the clock with.
long clock_base_cs;

// ---- words ----

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') p++;
    return p;
}

// Copies the next blank-separated word into word (size bytes) and returns
// the text after it; an empty word at the end.
const char* next_word(const char* p, char* word, size_t size) {
    p = skip_blanks(p);
    size_t n = 0;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r') {
        if (n + 1 < size) word[n++] = *p;
        p++;
    }
    word[n] = '\0';
    return p;
}

void info_string(const char* text) { uci_send("info string %s", text); }

// ---- position ----

// Sets the position of a "position" line up; quiet replays say nothing.
// Returns 0, with the position undefined, when the line has no position
// that can be set up; an illegal move ends the moves applied. problem
// (PROBLEM_SIZE characters) receives why the line was refused or its moves
// not all played, "" when all went well.
int apply_position(const char* line, bool quiet, char* problem) {
    problem[0] = '\0';
    char word[UCI_LINE_SIZE];
    const char* p = next_word(line, word, sizeof word);  // "position"
    p = next_word(p, word, sizeof word);
    if (std::strcmp(word, "startpos") == 0) {
        init_game();
        compute_hash();
    } else if (std::strcmp(word, "fen") == 0) {
        p = skip_blanks(p);
        const char* moves = std::strstr(p, " moves");
        size_t len = moves ? static_cast<size_t>(moves - p) : std::strlen(p);
        char fen[UCI_LINE_SIZE];
        std::snprintf(fen, sizeof fen, "%.*s", static_cast<int>(len), p);
        // init_game() empties the hands, so without brackets there are none.
        init_game();
        if (!read_fen(fen)) {
            std::snprintf(problem, PROBLEM_SIZE, "bad FEN '%.200s': %s", fen, fen_refusal());
            if (!quiet) uci_send("info string bad FEN '%s': %s; position unchanged", fen, fen_refusal());
            return 0;
        }
        // The half-move clock (the fifth field), when the FEN gives it.
        char field[UCI_LINE_SIZE];
        const char* f = fen;
        for (int i = 0; i < 5; i++) f = next_word(f, field, sizeof field);
        if (field[0] >= '0' && field[0] <= '9') {
            const long half = std::strtol(field, nullptr, 10);
            fifty = half > 100 ? 100 : static_cast<int>(half);
        }
        p = moves ? moves : p + len;
    } else {
        std::snprintf(problem, PROBLEM_SIZE, "position needs startpos or fen, not '%.200s'", word);
        if (!quiet) uci_send("info string %s", problem);
        return 0;
    }
    game_ply = 0;
    hash_history[0] = hash;
    game_result = RESULT_NONE;

    p = next_word(p, word, sizeof word);
    if (std::strcmp(word, "moves") == 0) {
        for (p = next_word(p, word, sizeof word); word[0]; p = next_word(p, word, sizeof word)) {
            Move m;
            if (game_ply >= MAX_GAME_PLY) {
                std::snprintf(problem, PROBLEM_SIZE, "game record full (%d plies): moves from %.100s ignored",
                              MAX_GAME_PLY, word);
                if (!quiet) uci_send("info string %s", problem);
                break;
            }
            if (!match_move_text(word, &m)) {
                std::snprintf(problem, PROBLEM_SIZE, "illegal move %.100s", word);
                if (!quiet) uci_send("info string %s: the position is the one before it", problem);
                break;
            }
            record_game_move(m, word);
        }
    } else if (word[0] && !quiet) {
        uci_send("info string '%s' ignored after the position", word);
    }
    pn_root_black = white_to_move ? 0 : 1;
    return 1;
}

// A new game, or a position of a new rule set, to be given next.
void forget_position() {
    std::snprintf(last_position, sizeof last_position, "position startpos");
    position_given = 0;
    position_problem[0] = '\0';
}

void cmd_position(const char* line) {
    char problem[PROBLEM_SIZE], ignored[PROBLEM_SIZE];
    if (apply_position(line, false, problem)) {
        std::snprintf(last_position, sizeof last_position, "%s", line);
        position_given = 1;
    } else if (!apply_position(last_position, true, ignored)) {
        apply_position("position startpos", true, ignored);
    }
    // Searching what is set up here would answer with a move of another
    // position than the interface's: "go" refuses until a position is
    // set up whole.
    std::snprintf(position_problem, sizeof position_problem, "%s", problem);
}

// ---- go ----

constexpr long NOT_GIVEN = LONG_MIN;

struct GoLimits {
    // By colour (BLACK 0, WHITE 1), milliseconds; NOT_GIVEN when absent.
    long time[2] = {NOT_GIVEN, NOT_GIVEN}, inc[2] = {0, 0};
    long movestogo = 0, movetime = NOT_GIVEN, depth = 0, nodes = 0, mate = 0;
    bool infinite = false, ponder = false;
};

long clamp_long(long v, long lo, long hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The number after a keyword (0 when there is none); huge values are held
// to the long range.
long number_word(const char** p) {
    char word[32];
    *p = next_word(*p, word, sizeof word);
    const long v = std::strtol(word, nullptr, 10);
    return v == NOT_GIVEN ? v + 1 : v;
}

// Reads the moves after "searchmoves" that are legal here; returns the
// text after them.
const char* read_search_moves(const char* p) {
    search_move_count = 0;
    for (;;) {
        char word[32];
        const char* after = next_word(p, word, sizeof word);
        Move m;
        if (!word[0] || !is_move_text(word)) return p;
        if (match_move_text(word, &m)) {
            if (search_move_count < MAX_MOVES) search_moves[search_move_count++] = m;
        } else {
            uci_send("info string searchmoves: %s is not a legal move here", word);
        }
        p = after;
    }
}

void parse_go(const char* line, GoLimits* g) {
    char word[32];
    const char* p = next_word(line, word, sizeof word);  // "go"
    bool moves_asked = false;
    for (p = next_word(p, word, sizeof word); word[0]; p = next_word(p, word, sizeof word)) {
        if (std::strcmp(word, "wtime") == 0) g->time[WHITE] = number_word(&p);
        else if (std::strcmp(word, "btime") == 0) g->time[BLACK] = number_word(&p);
        else if (std::strcmp(word, "winc") == 0) g->inc[WHITE] = number_word(&p);
        else if (std::strcmp(word, "binc") == 0) g->inc[BLACK] = number_word(&p);
        else if (std::strcmp(word, "movestogo") == 0) g->movestogo = number_word(&p);
        else if (std::strcmp(word, "movetime") == 0) g->movetime = number_word(&p);
        else if (std::strcmp(word, "depth") == 0) g->depth = number_word(&p);
        else if (std::strcmp(word, "nodes") == 0) g->nodes = number_word(&p);
        else if (std::strcmp(word, "mate") == 0) g->mate = number_word(&p);
        else if (std::strcmp(word, "infinite") == 0) g->infinite = true;
        else if (std::strcmp(word, "ponder") == 0) g->ponder = true;
        else if (std::strcmp(word, "searchmoves") == 0) {
            p = read_search_moves(p);
            moves_asked = true;
        } else uci_send("info string go: '%s' ignored", word);
    }
    if (moves_asked && search_move_count == 0) uci_send("info string searchmoves: no legal move given, all are searched");
}

// Puts the clock of "go" where the time allocation reads it, as the
// xboard commands "level", "time" and "otim" would.
void set_clock(const GoLimits& g) {
    const int me = white_to_move ? WHITE : BLACK;
    const long own = clamp_long(g.time[me], 0, MAX_CLOCK_MS) / 10;
    const long opp = g.time[1 - me] != NOT_GIVEN ? clamp_long(g.time[1 - me], 0, MAX_CLOCK_MS) / 10 : own;
    time_left = static_cast<int>(own);
    opp_time_left = static_cast<int>(opp);
    tc_increment = static_cast<int>(clamp_long(g.inc[me], 0, 100000000) / 1000);
    tc_increment_cs = static_cast<int>(clamp_long(g.inc[me], 0, 100000000) / 10);
    time_bank = 0;
    if (own > clock_base_cs) clock_base_cs = own;
    if (opp > clock_base_cs) clock_base_cs = opp;
    if (g.movestogo > 0) {
        // The moves left share the clock as the moves of a control share its base.
        moves_per_tc = static_cast<int>(clamp_long(g.movestogo, 1, 10000));
        tc_minutes = 0;
        tc_seconds = static_cast<int>(own / 100);
    } else {
        moves_per_tc = 0;
        tc_minutes = static_cast<int>(clock_base_cs / 6000);
        tc_seconds = static_cast<int>(clock_base_cs % 6000 / 100);
    }
}

// Index of m (any move when m is no move) among the legal moves here, -1
// when it is not one; list receives the moves. Works at the current ply.
int legal_index(Move* list, const Move& m) {
    const int checked = rules().royal_king ? in_check() : 0;
    const int n = gen_rule_moves(list, checked);
    int found = -1;
    for (int i = 0; i < n && found < 0; i++) {
        make_move(list, i);
        if (check_legal(list, i, checked) && (is_no_move(m) || same_move(list[i], m))) found = i;
        unmake_move(list, i);
    }
    captures = 0;  // suicide generation leaves it set when captures exist
    return found;
}

int root_legal_index(Move* list, const Move& m) {
    ply = 1;
    const int i = legal_index(list, m);
    ply = 0;
    return i;
}

// The reply the search expects after best: the principal variation's
// second move, else the table's move, when it is legal.
bool ponder_move(const Move& best, Move* reply) {
    Move list[MAX_MOVES];
    ply = 1;
    const int i = legal_index(list, best);
    if (i < 0) {
        ply = 0;
        return false;
    }
    make_move(list, i);
    Move replies[MAX_MOVES];
    bool ok = false;
    if (pv_len[1] > 2 && same_move(pv_table[1][1], best)) {
        const int j = legal_index(replies, pv_table[1][2]);
        if (j >= 0) *reply = replies[j], ok = true;
    }
    if (!ok) {
        int score = 0, move = -1, threat = 0, null_ok = 1;
        const int found = probe_tt(&score, -MATE, MATE, &move, &threat, &null_ok, 0);
        if (found != TT_MISS) {
            Move any[MAX_MOVES];
            const int checked = rules().royal_king ? in_check() : 0;
            const int n = gen_rule_moves(any, checked);
            captures = 0;
            const int stored = table_move_index(any, n, move);
            if (stored >= 0) {
                const int j = legal_index(replies, any[stored]);
                if (j >= 0) *reply = replies[j], ok = true;
            }
        }
    }
    unmake_move(list, i);
    ply = 0;
    return ok;
}

// The end of a game that is over on the board, as a result and its
// reason ("1-0 {Black is checkmated}"); null while the game goes on.
const char* finished_game_result() {
    static char text[96];
    const int bare = losers_bare_king_winner();
    if (bare >= 0) {
        std::snprintf(text, sizeof text, "%s {%s has nothing but its king left and wins}",
                      bare == WHITE ? "1-0" : "0-1", bare == WHITE ? "White" : "Black");
        return text;
    }
    Move list[MAX_MOVES];
    if (root_legal_index(list, dummy_move) >= 0) return nullptr;
    const int outcome = no_move_outcome();
    const bool white_wins = white_to_move ? outcome > 0 : outcome < 0;
    const char* result = outcome == 0 ? "1/2-1/2" : (white_wins ? "1-0" : "0-1");
    const char* side = white_to_move ? "White" : "Black";
    const bool chess_like = rule_set().no_move == NO_MOVE_MATE_OR_STALEMATE;
    if (chess_like && outcome < 0) std::snprintf(text, sizeof text, "%s {%s is checkmated}", result, side);
    else if (chess_like) std::snprintf(text, sizeof text, "%s {%s is stalemated}", result, side);
    else std::snprintf(text, sizeof text, "%s {%s has no legal move}", result, side);
    return text;
}

// Why "go" has no position to search (why holds PROBLEM_SIZE characters);
// false when it has one.
bool no_search_reason(char* why) {
    if (position_problem[0]) {
        std::snprintf(why, PROBLEM_SIZE, "no search: the position sent last could not be set up (%.250s)",
                      position_problem);
        return true;
    }
    if (const char* result = finished_game_result()) {
        std::snprintf(why, PROBLEM_SIZE, "game over: %s", result);
        return true;
    }
    return false;
}

// What the proof-number search found, for the interface.
void report_proof_result(const Move& best) {
    if (!rules().proof_search) return;
    char text[MOVE_TEXT_SIZE];
    uci_move_text(text, best);
    if (pn_forced_win) uci_send("info string proof-number search: forced win with %s", text);
    if (restarts > 0) uci_send("info string proof-number search refuted %d move(s); playing %s", restarts, text);
    if (all_root_lost) uci_send("info string proof-number search: every move loses");
}

void cmd_go(const char* line) {
    uci_reset_search_input();
    GoLimits g;
    parse_go(line, &g);

    const bool clock = g.time[white_to_move ? WHITE : BLACK] != NOT_GIVEN;
    if (clock) set_clock(g);
    const int saved_depth = max_depth;
    if (g.depth > 0) max_depth = static_cast<int>(clamp_long(g.depth, 1, MAX_SEARCH_DEPTH));
    // A mate the depth shows is not always found at that depth; the search
    // ends as soon as it has one.
    if (g.mate > 0) max_depth = static_cast<int>(clamp_long(2 * g.mate + 2, 1, MAX_SEARCH_DEPTH));
    if (g.nodes > 0) node_limit = g.nodes;
    const bool limited = g.depth > 0 || g.mate > 0 || g.nodes > 0;
    // Without clock, time or limit, "go" searches until "stop".
    const bool infinite = g.infinite || (!clock && g.movetime == NOT_GIVEN && !limited && !g.ponder);
    // Without the interface's position, or in a game already over, there is
    // no move to offer: "0000" cannot be taken for a move, while a move of
    // another position would be forfeited, or played where it happens to be
    // legal.
    char why[PROBLEM_SIZE];
    if (no_search_reason(why)) {
        uci_send("info string %s", why);
        if (infinite || g.ponder) uci_wait_for_release(g.ponder ? 1 : 0);
        max_depth = saved_depth;
        uci_reset_search_input();
        uci_send("bestmove 0000");
        return;
    }
    if (!position_given) info_string("no position given: searching the current one (the initial position)");
    if (g.movetime != NOT_GIVEN) fixed_move_time = static_cast<int>(clamp_long(g.movetime / 10, 1, FOREVER_CS));
    else if (infinite || !clock) fixed_move_time = static_cast<int>(FOREVER_CS);
    else fixed_move_time = 0;

    computer_side = white_to_move;
    game_result = RESULT_NONE;
    sitting = 0;
    play_fast = 0;
    move_requested = 0;
    analyze_mode = infinite ? 1 : 0;
    pondering = g.ponder ? 1 : 0;
    // The budget of the move once the ponder move is played, and the proof
    // checks that go with it.
    ponderhit_budget = less_overhead(fixed_move_time ? fixed_move_time : allocate_time());
    if (g.ponder) pn_time_budget = static_cast<int>(ponderhit_budget * 0.3333333333333333);

    Move best = think();
    ply = 0;
    const bool ponder_miss = pondering && uci_stop;
    pondering = 0;
    analyze_mode = 0;
    if (infinite || g.ponder) uci_wait_for_release(g.ponder ? 1 : 0);
    max_depth = saved_depth;
    fixed_move_time = 0;

    Move list[MAX_MOVES];
    if (is_no_move(best) || !root_move_allowed(best) || root_legal_index(list, best) < 0) {
        // Stopped before a move was chosen, or a draw or result found at the
        // root (the interface decides): the variation's move, else a legal one.
        const int i = is_no_move(pv_table[1][1]) ? -1 : root_legal_index(list, pv_table[1][1]);
        best = i >= 0 && root_move_allowed(list[i]) ? list[i] : dummy_move;
        for (int k = 0; is_no_move(best) && k < search_move_count; k++)
            if (root_legal_index(list, search_moves[k]) >= 0) best = search_moves[k];
        if (is_no_move(best)) {
            const int any = root_legal_index(list, dummy_move);
            if (any >= 0) best = list[any];
        }
    }
    node_limit = 0;
    search_move_count = 0;
    if (is_no_move(best)) {
        uci_send("bestmove 0000");
        return;
    }
    if (!ponder_miss) report_proof_result(best);
    print_uci_final_info(best);
    char text[MOVE_TEXT_SIZE], reply_text[MOVE_TEXT_SIZE];
    uci_move_text(text, best);
    Move reply;
    if (ponder_move(best, &reply)) {
        uci_move_text(reply_text, reply);
        uci_send("bestmove %s ponder %s", text, reply_text);
    } else {
        uci_send("bestmove %s", text);
    }
}

// ---- the other commands ----

void apply_pending_hash() {
    if (!pending_hash_mb) return;
    char why[OPTION_REASON_SIZE];
    if (!set_table_megabytes(pending_hash_mb, why)) uci_send("info string Hash: %s", why);
    pending_hash_mb = 0;
}

void cmd_uci() {
    uci_send("id name Kolvo %s", KOLVO_VERSION);
    uci_send("id author the Kolvo developers");
    print_uci_options(uci_out);
    std::fflush(uci_out);
    uci_send("uciok");
}

void cmd_setoption(const char* line) {
    // setoption name NAME [value VALUE]; the name may hold blanks.
    constexpr size_t NAME_WORD = sizeof "name" - 1, VALUE_WORD = sizeof " value " - 1;
    const char* p = skip_blanks(line + std::strlen("setoption"));
    if (std::strncmp(p, "name", NAME_WORD) != 0 || (p[NAME_WORD] != ' ' && p[NAME_WORD] != '\0')) {
        info_string("setoption needs 'name'");
        return;
    }
    p = skip_blanks(p + NAME_WORD);
    const char* v = std::strstr(p, " value ");
    const size_t name_len = v ? static_cast<size_t>(v - p) : std::strlen(p);
    char name[128], value[256] = "";
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(name_len), p);
    for (size_t n = std::strlen(name); n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\r'); n--) name[n - 1] = '\0';
    if (v) {
        std::snprintf(value, sizeof value, "%s", skip_blanks(v + VALUE_WORD));
        for (size_t n = std::strlen(value); n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\r'); n--)
            value[n - 1] = '\0';
    }
    char why[OPTION_REASON_SIZE];
    if (!set_engine_option(FOR_UCI, name, value, why)) {
        uci_send("info string %s", why);
        return;
    }
    if (compare_nocase(name, "UCI_Variant") == 0) forget_position();
}

void cmd_ucinewgame() {
    apply_pending_hash();
    new_game(variant, giveaway, 1);
    win_announced = 0;
    clock_base_cs = 0;
    forget_position();
}

}  // namespace

void uci_begin() {
    forget_position();
    clock_base_cs = 0;
    use_uci();
    post_thinking = 1;
    display_on = 0;
    force_mode = 1;
    uci_reset_search_input();
}

int uci_command(const char* line) {
    char word[32];
    next_word(line, word, sizeof word);
    if (!word[0]) return 1;
    if (std::strcmp(word, "uci") == 0) cmd_uci();
    else if (std::strcmp(word, "isready") == 0) {
        apply_pending_hash();
        uci_send("readyok");
    } else if (std::strcmp(word, "setoption") == 0) cmd_setoption(skip_blanks(line));
    else if (std::strcmp(word, "ucinewgame") == 0) cmd_ucinewgame();
    else if (std::strcmp(word, "position") == 0) cmd_position(line);
    else if (std::strcmp(word, "go") == 0) {
        cmd_go(line);
        if (uci_quit) return 0;
    } else if (std::strcmp(word, "quit") == 0) return 0;
    else if (std::strcmp(word, "stop") == 0 || std::strcmp(word, "ponderhit") == 0 ||
             std::strcmp(word, "debug") == 0 || std::strcmp(word, "register") == 0) {
        // Nothing to stop or to play on; no debug output; no registration.
    } else uci_send("info string unknown command '%s'", word);
    return 1;
}

void uci_session() {
    uci_out = take_standard_output();
    uci_begin();
    uci_command("uci");
    static char line[UCI_LINE_SIZE];
    for (;;) {
        if (!uci_take_queued_line(line) && !read_line(stdin, line, UCI_LINE_SIZE)) break;
        if (!uci_command(line)) break;
    }
    shutdown_engine();
}
