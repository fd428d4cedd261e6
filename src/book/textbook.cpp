/*
 * Reads a text opening book into fixed arrays and picks a move from it. load_text_book_file
 * empties the arrays, then read_book puts the move characters into book_lines and the annotations
 * into book_marks under the index of the move they follow. text_book_moves compares each line with
 * game_text up to book_ply and collects the legal continuations, from which choose_book_move draws
 * one with book_random. Four characters per move is the unit throughout, in the lines as in
 * game_text.
 */
#include "book/textbook.h"

#include <cstdio>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/files.h"
#include "platform/protocol_out.h"
#include "platform/input.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"

char book_lines[MAX_BOOK_LINES][BOOK_LINE_CHARS + 1];
unsigned char book_marks[MAX_BOOK_LINES][BOOK_MARK_MOVES];
int book_line_count;
int books_enabled;

namespace {

uint64_t random_state;
bool random_seeded;

// A move may be a candidate once per matching line.
Move candidates[MAX_BOOK_LINES];

void clear_book() {
    std::memset(book_lines, 0, sizeof book_lines);
    std::memset(book_marks, 0, sizeof book_marks);
    book_line_count = 0;
}

// In a pair the second character decides, as it overwrites the first one's code: "!?" stores
// MARK_GOOD, then MARK_PAIR_QUESTION.
unsigned char mark_code(int c, bool after_mark) {
    switch (c) {
    case '!': return after_mark ? MARK_PAIR_EXCLAM : MARK_GOOD;
    case '?': return after_mark ? MARK_PAIR_QUESTION : MARK_BAD;
    default: return MARK_EQUAL;
    }
}

void read_book(FILE* f) {
    int n = 0;          // line being collected
    int chars = 0;      // move characters seen on it (kept or dropped)
    int kept = 0;       // move characters stored
    bool in_comment = false;
    bool after_mark = false;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        // Newlines inside a comment are skipped too, so the text before and after a comment
        // spanning lines joins into one book line.
        if (in_comment) {
            if (c == '/') in_comment = false;
            continue;
        }
        switch (c) {
        case '/': in_comment = true; break;
        case '\n':
            // Blank and comment-only lines take no row, as they hold no move characters.
            if (chars > 0 && n < MAX_BOOK_LINES) n++;
            chars = kept = 0;
            after_mark = false;
            break;
        case ' ':
        case '\t':
        case '\r':  // CR-LF files read like LF files
            after_mark = false;
            break;
        case '!':
        case '?':
        case '=': {
            // Index of the move just completed: 4 characters kept give 5 / 4 - 1 = 0, 8 give 1. A
            // mark before the first move yields -1 and is ignored.
            int index = (kept + 1) / 4 - 1;
            if (index >= 0 && n < MAX_BOOK_LINES) book_marks[n][index] = mark_code(c, after_mark);
            after_mark = true;
            break;
        }
        default:
            chars++;
            // Needs no terminator: clear_book zeroed the rows, and each is one longer than
            // BOOK_LINE_CHARS.
            if (n < MAX_BOOK_LINES && kept < BOOK_LINE_CHARS) book_lines[n][kept++] = static_cast<char>(c);
            after_mark = false;
            break;
        }
    }
    // An unterminated last line does not count.
    if (n < MAX_BOOK_LINES) {
        std::memset(book_lines[n], 0, sizeof book_lines[n]);
        std::memset(book_marks[n], 0, sizeof book_marks[n]);
    }
    book_line_count = n;
}

}  // namespace

void seed_book_random(uint64_t seed) {
    random_state = seed;
    random_seeded = true;
}

int book_random() {
    if (!random_seeded) {
        timespec ts{};
        std::timespec_get(&ts, TIME_UTC);
        seed_book_random(static_cast<uint64_t>(ts.tv_sec) * 1000000007u + static_cast<uint64_t>(ts.tv_nsec));
    }
    // splitmix64: well mixed even from small or similar seeds
    uint64_t z = (random_state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return static_cast<int>((z >> 40) & 32767);
}

const char* text_book_name(Variant v) {
    switch (v) {
    case NORMAL: return "normal.opn";
    case CRAZYHOUSE: return "zh.opn";
    case SUICIDE: return "suicide.opn";
    case LOSERS: return "losers.opn";
    default: return "bug.opn";
    }
}

int load_text_book_file(const char* path) {
    clear_book();
    char why[96];
    FILE* f = open_data_file(path, why, sizeof why);
    if (!f) {
        // A missing book is no error; a FIFO or device in its place is said.
        if (errno != ENOENT) print_file_problem("Opening book %s %s: not read.", path, why);
        return 0;
    }
    read_book(f);
    std::fclose(f);
    return 1;
}

int load_text_book() { return load_text_book_file(text_book_name(variant)); }

int text_book_moves(Move* out, int max) {
    // A line holds 160 / 4 = 40 moves, indexes 0 to 39, so from ply 40 on none can continue the
    // game.
    if (book_line_count == 0 || book_ply < 0 || book_ply >= BOOK_MARK_MOVES - 1) return 0;
    Move list[MAX_MOVES];
    int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    char coord[MAX_MOVES][MOVE_TEXT_SIZE];
    // Written out once here, so that the loop over the lines only compares text.
    for (int i = 0; i < count; i++) move_to_coord(coord[i], list[i]);

    const size_t played = 4 * static_cast<size_t>(book_ply);
    int found = 0;
    bool good_only = false;
    for (int l = 0; l < book_line_count; l++) {
        const char* line = book_lines[l];
        // Matches the sequence of moves, not the position: at ply 2 the first 8 characters must
        // agree, and a transposition is not found.
        if (book_ply > 0 && std::strncmp(line, game_text, played) != 0) continue;
        if (std::strlen(line) < played + 4) continue;
        const unsigned char mark = book_marks[l][book_ply];
        if (mark == MARK_BAD || mark == MARK_PAIR_EXCLAM) continue;
        if (mark == MARK_GOOD && !good_only) {
            good_only = true;
            // The first "!" drops the plain moves collected so far, and from then on only "!"
            // lines count.
            found = 0;
        }
        if (good_only && mark != MARK_GOOD) continue;
        const char* next = line + played;
        for (int i = 0; i < count; i++) {
            if (std::strlen(coord[i]) != 4 || std::memcmp(coord[i], next, 4) != 0) continue;
            // The generated list may hold illegal moves, so each match is tried on the board and
            // taken back at once.
            make_move(list, i);
            int legal = check_legal(list, i, checked);
            unmake_move(list, i);
            if (legal && found < max) out[found++] = list[i];
        }
    }
    return found;
}

Move choose_book_move() {
    const int found = text_book_moves(candidates, MAX_BOOK_LINES);
    if (found == 0) return dummy_move;
    std::printf("Book moves: %d\n", found);
    // Repeats act as weights: a move on three lines against another on one is drawn about three
    // times in four.
    return candidates[book_random() % found];
}
