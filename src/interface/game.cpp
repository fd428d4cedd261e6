#include "interface/game.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "interface/commands.h"
#include "interface/config.h"
#include "interface/console.h"
#include "interface/display.h"
#include "interface/hint.h"
#include "interface/report.h"
#include "interface/uci.h"
#include "partner/partner.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/clock.h"
#include "platform/protocol_out.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/attacks.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/search.h"
#include "search/think.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/stb.h"

long think_t0, think_t1;

namespace {

struct LearnFile {
    const char* kind;
    const char* missing;
    const char* failed;
};

const LearnFile LEARN_FILE_TEXTS[LEARN_FILES] = {
    {"standard", "No standard learn file.\n", "Error creating standard learn file.\n"},
    {"crazyhouse", "No crazyhouse learn file.\n", "Error creating crazyhouse learn file.\n"},
    {"suicide", "No suicide learn file.\n", "Error creating suicide learn file.\n"},
    {"losers", "No losers learn file.\n", "Error creating losers learn file.\n"},
};

// Learning files are written in place: never through a link, never a FIFO
// or a device.
void open_learn_files() {
    for (int i = 0; i < LEARN_FILES; i++) {
        const LearnFile& f = LEARN_FILE_TEXTS[i];
        const char* name = learn_file_name(i);
        char why[96];
        int fd = open_in_place(name, 0, why, sizeof why);
        if (fd < 0 && errno == ENOENT) {
            std::printf("%s", f.missing);
            fd = open_in_place(name, 1, why, sizeof why);
            if (fd < 0) {
                std::printf("%s", f.failed);
                continue;
            }
        }
        if (fd < 0) {
            // There, but not to be used: it is not replaced.
            print_file_problem("The %s learn file %s %s: not used.", f.kind, name, why);
            continue;
        }
        learn_files[i] = fdopen(fd, "rb+");
        if (!learn_files[i]) {
            ::close(fd);
            std::printf("%s", f.failed);
        }
    }
}

const char* const RESULT_TEXT[] = {
    "",
    "1/2-1/2 {Draw}",
    "0-1 {Black Mates}",
    "1-0 {White Mates}",
    "1/2-1/2 {Fifty move rule}",
    "1/2-1/2 {3 fold repetition}",
};

void print_result() {
    if (game_result > RESULT_NONE && game_result <= RESULT_REPETITION)
        std::printf("%s\n", RESULT_TEXT[game_result]);
    auto_mode = 0;
}

void show_board() {
    std::printf("\n");
    display_board(stdout, 1 - computer_side);
    print_game_state(stdout);
}

// Whether the game has ended on the board for the side to move: no legal
// move, or in losers a bare king.
bool game_over_on_board() {
    if (losers_bare_king()) return true;
    Move list[MAX_MOVES];
    const int was_in_check = rules().royal_king ? in_check() : 0;
    const int n = gen_rule_moves(list, was_in_check);
    ply = 1;
    const bool any = any_legal_move(list, n, was_in_check);
    ply = 0;
    captures = 0;  // suicide generation leaves it set when captures exist
    return !any;
}

// The engine's turn: think, then play or claim.
void engine_turn() {
    pondering = 0;
    int requested = move_requested;
    think_t0 = process_clock_ms();
    Move m = think();
    think_t1 = process_clock_ms();
    requested |= move_requested;  // a "?" read by the search asks for this move
    move_requested = 0;  // a "?" during this search is answered by it
    ply = 0;
    // The interface has ended the game meanwhile: the move belongs to no game.
    if (held_line_ends_game()) return;
    if (drops_sitting_move(requested)) return;

    bool chess_like = rule_set().no_move == NO_MOVE_MATE_OR_STALEMATE;
    // In auto mode the engine plays the side to move, whatever computer_side says.
    int side = auto_mode ? white_to_move : computer_side;
    bool play = false;
    // A win the search foresees for the engine: in suicide and losers it
    // comes only after the opponent's forced replies, so the engine plays
    // its move and announces the result once the game has ended on the board
    // (a claim made earlier is a false claim to the interface). A loss it
    // foresees there (every move hands the opponent the game) is played out
    // too: the game ends on the board with that move.
    const bool own_win = (game_result == RESULT_BLACK_MATES && side == BLACK) ||
                         (game_result == RESULT_WHITE_MATES && side == WHITE);
    const bool played_out = own_win || !chess_like;
    switch (game_result) {
    case RESULT_NONE: play = true; break;
    case RESULT_BLACK_MATES:
    case RESULT_WHITE_MATES: play = played_out; break;
    default: break;
    }
    if (!play || is_no_move(m)) {
        if (game_result != RESULT_NONE) print_result();
        return;
    }

    char text[16];
    move_to_coord(text, m);
    record_game_move(m, text);
    remember_hint(m);
    no_trade_retry = 0;
    go_count -= 1;
    // The draw tests look at the position after the move with the root at ply 1.
    if (!chess_like && !game_over_on_board()) game_result = RESULT_NONE;
    ply = 1;
    if (is_draw() && claimable_repetition()) game_result = RESULT_REPETITION;
    else if (fifty_move_draw()) game_result = RESULT_FIFTY;
    ply = 0;
    print_search_stats(think_t1 - think_t0);

    if (xboard_mode) std::printf("move %s\n", text);
    else std::printf("\n%s\n", text);
    if (game_result == RESULT_NONE) {
        if (xboard_mode && rules().partner_board) check_partner_threats(0);
    } else {
        print_result();
    }
}

bool should_ponder() {
    // No search while the position is being edited: it is not one yet.
    if (game_result != RESULT_NONE || auto_mode || edit_mode) return false;
    if (game_ply >= MAX_GAME_PLY) return false;
    return sitting || analyze_mode || (ponder_enabled && !edit_mode && !force_mode && game_ply > 0);
}

// Plays the opponent's legal move m; text is what the game text records.
void play_opponent_move(const Move& m, const char* typed, const char* text) {
    if (game_ply >= MAX_GAME_PLY) {
        std::printf("Game record full (%d plies): move %s refused.\n", MAX_GAME_PLY, typed);
        return;
    }
    record_game_move(m, text);
    if (display_on && !xboard_mode) show_board();
}

// A typed move: play it if legal, else refuse it (at the console with the
// reason when one is known). At the console standard notation is read too;
// the game text gets its coordinates, which the text book matches.
void opponent_move(const char* typed) {
    const int san = !xboard_mode;
    Move m;
    char reason[REASON_SIZE];
    const MoveReading read = read_move(typed, san, &m, reason, sizeof reason);
    if (read == MOVE_REFUSED) {
        if (san && reason[0]) std::printf("Illegal move: %s (%s)\n", typed, reason);
        else std::printf("Illegal move: %s\n", typed);
        return;
    }
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, m);
    play_opponent_move(m, typed, read == MOVE_IN_COORDINATES ? typed : text);
}

bool is_blank_line(const char* s) {
    for (; *s; s++)
        if (*s != ' ' && *s != '\t' && *s != '\r') return false;
    return true;
}

}  // namespace

namespace {
char held_line[LINE_SIZE];
int line_is_held;
}  // namespace

void hold_input_line(const char* text) {
    std::snprintf(held_line, sizeof held_line, "%s", text);
    line_is_held = 1;
}

int take_held_line(char* buf) {
    if (!line_is_held) return 0;
    std::snprintf(buf, LINE_SIZE, "%s", held_line);
    line_is_held = 0;
    return 1;
}

namespace {
// Whether line begins with word, letters compared without case; with
// whole_line the line must be the word alone (the command table's exact
// match).
bool line_begins_with(const char* line, const char* word, bool whole_line) {
    size_t i = 0;
    for (; word[i]; i++) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return !whole_line || line[i] == '\0';
}
}  // namespace

int held_line_ends_game() {
    static const char* const NEW_GAME_PREFIXES[] = {"result", "reset", "setboard", "edit", "variant"};
    for (int i = 0; i < held_line_count(); i++) {
        const char* line = held_line_at(i);
        if (line_begins_with(line, "new", true)) return 1;
        for (const char* word : NEW_GAME_PREFIXES)
            if (line_begins_with(line, word, false)) return 1;
    }
    return 0;
}

void background_think() {
    pondering = 1;
    think();
    remember_hint(dummy_move);
    pondering = 0;
    ply = 0;
}



void print_banner() {
    std::printf("\nKolvo %s (%s)%s\n\n", KOLVO_VERSION, KOLVO_DATE,
                search_profile == PROFILE_MODERN ? ", modern search" : "");
    std::printf("Kolvo comes with ABSOLUTELY NO WARRANTY; for details type 'warranty'.\n");
    std::printf("This is free software, and you may redistribute it under certain conditions;"
                " type 'distribution' for details.\n\n");
}

void print_search_stats(long ms) {
    double nodes = static_cast<double>(node_count);
    std::printf("\nNodes: %ld (%0.2f%% qnodes)\n", static_cast<long>(node_count),
                nodes > 0 ? 100.0 * static_cast<double>(qnode_count) / nodes : 0.0);
    print_nps_line(ms);
    std::printf("ECacheProbes : %ld   ECacheHits : %ld   HitRate : %f%%\n",
                static_cast<long>(ecache_probes), static_cast<long>(ecache_hits),
                static_cast<double>(ecache_hits) / (static_cast<double>(ecache_probes) + 1) * 100);
    std::printf("TTStores : %ld TTProbes : %ld   TTHits : %ld   HitRate : %f%%\n",
                static_cast<long>(tt_stores), static_cast<long>(tt_probes),
                static_cast<long>(tt_hits),
                static_cast<double>(tt_hits) / (static_cast<double>(tt_probes) + 1) * 100);
    std::printf("NTries : %d  NCuts : %d  CutRate : %f%%  TExt: %d\n",
                static_cast<int>(null_tries), static_cast<int>(null_cuts),
                static_cast<double>(null_cuts) * 100 / (static_cast<double>(null_tries) + 1),
                static_cast<int>(threat_exts));
    std::printf("Check extensions: %ld  Razor drops : %ld  Razor Material : %ld\n",
                static_cast<long>(check_exts), static_cast<long>(drop_reductions),
                static_cast<long>(futility_prunes));
    std::printf("EGTB Hits: %d  EGTB Probes: %d  Efficiency: %3.1f%%\n",
                static_cast<int>(egtb_hits), static_cast<int>(egtb_probes),
                static_cast<double>(egtb_hits) * 100 / (static_cast<double>(egtb_probes) + 1));
    std::printf("Move ordering : %f%%\n",
                static_cast<double>(first_fail_highs) * 100 / (static_cast<double>(fail_highs) + 1));
    std::printf("Material score: %d   Eval : %d  White hand: %d  Black hand : %d\n", material,
                eval(), white_hand_material, black_hand_material);
    std::printf("Hash : %X  HoldHash : %X\n", static_cast<unsigned>(hash),
                static_cast<unsigned>(hold_hash));
}

void print_nps_line(long ms) {
    double seconds = static_cast<double>(ms) * 0.001;
    if (seconds == 0) std::printf("NPS: N/A\n");
    else std::printf("NPS: %ld\n", static_cast<long>(static_cast<double>(node_count) / seconds));
}

void record_game_move(const Move& m, const char* text) {
    ply = 0;
    hash_history[game_ply] = hash;
    record_claim_state(game_ply);
    game_moves[game_ply] = m;
    game_variant[game_ply] = variant;
    make_move(&game_moves[game_ply], 0);
    game_undo[game_ply] = undo_stack[0];
    game_ply += 1;
    ply = 0;
    rebuild_piece_list();
    pn_root_black ^= 1;
    if (book_ply < 40) {
        size_t len = book_ply == 0 ? 0 : std::strlen(game_text);
        std::snprintf(game_text + len, GAME_TEXT_SIZE - len, "%s", text);
    }
    book_ply += 1;
}

void take_back_move() {
    if (game_ply <= 0) return;
    game_ply -= 1;
    const Move& m = game_moves[game_ply];
    undo_stack[0] = game_undo[game_ply];
    const Variant now = variant;
    variant = game_variant[game_ply];
    if (rules().drops && !rules().partner_board && m.from != 0 && m.captured != EMPTY) {
        // The captor's hand may have been set since ("holding"): when the
        // captured piece is no longer there, nothing is taken from it.
        const int captor = white_to_move ? 1 : 0;
        const int q = hand_piece_of_capture(m.captured, m.ep ? 0 : game_undo[game_ply].captured_promoted);
        if (holding[captor][q] <= 0) {
            holding[captor][q] = 0;
            add_holding(q, captor);
        }
    }
    ply = 1;
    unmake_move(&game_moves[game_ply], 0);
    ply = 0;
    variant = now;
    rebuild_piece_list();
}

void startup() {
    read_rc_file();
    init_zobrist();
    variant = NORMAL;
    set_piece_values(NORMAL);
    if (!load_text_book()) std::printf("No .OPN opening book found.\n");
    open_learn_files();
    print_banner();
    init_game();
    compute_hash();
    clear_tt();
    stb_loaded = stb_preload() ? 1 : 0;

    moves_per_tc = 40;
    max_depth = 40;
    own_rating = opp_rating = 2000;
    go_count = 1;
    trades_ok = 1;
    display_on = 1;
    tc_minutes = 5;
    time_left = 30000;
    game_ply = 0;
    std::memset(game_moves, 0, sizeof game_moves);
    std::memset(game_undo, 0, sizeof game_undo);
    hash_history[0] = hash;

    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    poll_console_input = 1;
}

void shutdown_engine() {
    for (int i = 0; i < LEARN_FILES; i++) {
        if (learn_files[i]) std::fclose(learn_files[i]);
        learn_files[i] = nullptr;
    }
    free_tt();
    free_ecache();
    stb_release();
    std::exit(0);
}

void process_line(char* line) {
    // An "undo" at the console holds Kolvo back until this next line.
    undo_waits = 0;
    // At the console, standard notation too (case matters: b is a file, B a bishop).
    if (!edit_mode && looks_like_move(line, !xboard_mode)) {
        opponent_move(line);
        return;
    }
    char typed[LINE_SIZE];
    std::snprintf(typed, sizeof typed, "%s", line);
    if (!std::strstr(line, "setboard"))
        for (char* p = line; *p; p++)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    if (run_command(line) || xboard_mode) return;
    if (edit_mode && looks_like_move(typed, 1))
        std::printf("Illegal move: %s (the position is being edited: '.' ends editing)\n", typed);
    else if (!is_blank_line(typed))
        std::printf("Unknown command: %s (type 'help')\n", typed);
}

namespace {
// Kolvo's own turn under an interface's clock: when it began and what the
// clock (time_left) said then. A "time" line during the turn starts it
// again from there.
struct OwnTurn {
    bool on = false;
    int ply = 0;
    int clock = 0;
    TimeStamp start{};
    bool sat = false;  // Kolvo has sat in it: time_left is behind the clock
};
OwnTurn own_turn;

void follow_own_turn() {
    const bool on = xboard_mode && !edit_mode && !force_mode && !analyze_mode && !auto_mode &&
                    white_to_move == computer_side && game_result == RESULT_NONE;
    if (!on) {
        own_turn.on = false;
        return;
    }
    if (own_turn.on && own_turn.ply == game_ply && own_turn.clock == time_left) return;
    own_turn.on = true;
    own_turn.ply = game_ply;
    own_turn.clock = time_left;
    own_turn.start = read_clock();
    own_turn.sat = false;
}

// Centiseconds Kolvo may still sit on this turn; -1 when it is not sitting
// out its own turn.
int sit_left_cs() {
    follow_own_turn();
    if (!own_turn.on || !sits_out_turn(move_requested)) return -1;
    own_turn.sat = true;
    const int wait = sit_wait_cs(own_turn.clock, tc_increment_cs, move_overhead_cs(), sit_reason);
    const int left = wait - elapsed_cs(read_clock(), own_turn.start);
    return left > 0 ? left : 0;
}

// Waits for input while Kolvo sits on its turn; false once the sit has run
// out first.
bool input_before_sit_ends() {
    constexpr int LONGEST_POLL_CS = 100000;  // (in milliseconds it stays an int)
    for (;;) {
        if (held_line_count() > 0 || input_waiting(stdin)) return true;
        const int left = sit_left_cs();
        if (left < 0) return true;
        if (left == 0) return false;
        input_wait(stdin, 10 * (left < LONGEST_POLL_CS ? left : LONGEST_POLL_CS));
    }
}

// The sit has taken what the clock can spare: this turn's move is played.
void end_sit() {
    std::printf("tellics ptell I can't sit any longer: moving.\n");
    move_requested = 1;
}

// After a sit the clock has run on from what the interface last said.
void settle_own_clock() {
    if (!own_turn.on || !own_turn.sat) return;
    const int left = own_turn.clock - elapsed_cs(read_clock(), own_turn.start);
    time_left = left > 1 ? left : 1;
    own_turn.clock = time_left;
    own_turn.start = read_clock();
    own_turn.sat = false;
}

// Analysis never plays a move itself, whatever the interface sent before.
bool engine_moves_now() {
    return !edit_mode && !analyze_mode && !undo_waits && (white_to_move == computer_side || auto_mode) && !force_mode &&
           !sits_out_turn(move_requested) && game_result == RESULT_NONE && !held_line_ends_game();
}
}  // namespace

void command_loop() {
    char line[LINE_SIZE] = "";
    bool first_line = true;
    for (;;) {
        // A line read ahead (by the EPD runner) comes first: a search or a
        // ponder started before it could take the lines that follow it.
        if (take_held_line(line)) {
            process_line(line);
            continue;
        }
        follow_own_turn();
        bool engine_to_move = engine_moves_now();
        if (engine_to_move && game_ply >= MAX_GAME_PLY) {
            std::printf("Game record full (%d plies): Kolvo stops moving.\n", MAX_GAME_PLY);
            force_mode = 1;
            auto_mode = 0;
            engine_to_move = false;
        }
        int ply_before = game_ply;
        if (engine_to_move) {
            settle_own_clock();
            engine_turn();
        }
        // Auto mode reads no input; stop it when the engine did not move.
        if (auto_mode && game_ply == ply_before) auto_mode = 0;

        if (xboard_mode == 0) {
            if (display_on) show_board();
            if (!auto_mode) std::printf("Kolvo: ");
            // At the console only analysis goes on between commands.
            if (analyze_mode && should_ponder()) background_think();
        } else {
            // Sitting on its own clock, Kolvo waits (and ponders) only as
            // long as the clock can spare.
            const int sit_left = sit_left_cs();
            if (sit_left == 0) {
                end_sit();
                continue;
            }
            if (should_ponder()) {
                ponder_limit = sit_left > 0 ? sit_left : 0;
                background_think();
                ponder_limit = 0;
                // A "?" counts only when Kolvo moves at the next turn, and then it
                // moves at once (never in analysis, force mode or edit mode); one
                // that cannot be answered is dropped, not kept for later.
                if (!engine_moves_now()) move_requested = 0;
                if (move_requested) continue;
            }
            if (sit_left > 0 && !input_before_sit_ends()) {
                end_sit();
                continue;
            }
        }
        // Lines the input poll read during a search come before the rest.
        if (!auto_mode && !take_first_held_line(line) && !read_line(stdin, line, LINE_SIZE))
            shutdown_engine();
        if (first_line) {
            // A session that opens with "uci" speaks UCI to its end, and
            // shows nothing of the start-up; its first line begins after
            // the prompt when that went out (at a terminal).
            const bool uci = std::strcmp(line, "uci") == 0;
            if (!release_held_output(uci ? 0 : 1) && uci) std::printf("\n");
            if (uci) uci_session();
        }
        first_line = false;

        process_line(line);
    }
}
