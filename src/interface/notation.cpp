// stub: replaced by move notation (coordinate text only; SAN falls back to it)
#include "interface/notation.h"

#include <cstdio>

#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"

namespace {
// Indexed by piece code. Codes 1 to 12 come in pairs, upper case first, so 3 and 4 give N and n.
const char COORD_LETTER[] = "FPpNnKkRrQqBbE";

// Files count from 1, so file 1 becomes 'a'.
char file_char(int sq) { return static_cast<char>('a' + file_of[sq] - 1); }

int fold(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int same_text(const char* a, const char* b) {
    while (*a && fold(*a) == fold(*b)) a++, b++;
    // The loop stops at the first difference or at the end of a, so this is true only when both
    // texts end together.
    return fold(*a) == fold(*b);
}
}  // namespace

void move_to_coord(char* buffer, const Move& m) {
    if (m.target <= 0 || m.target >= BOARD_SIZE || m.from < 0 || m.from >= BOARD_SIZE) {
        std::snprintf(buffer, 16, "none");
        return;
    }
    // A from square of 0 marks a drop: piece code 3 to file 5, rank 4 is written "N@e4". A code
    // outside 0 to 13 falls back to the last letter.
    if (m.from == 0) {
        int p = m.promoted >= 0 && m.promoted <= 13 ? m.promoted : 13;
        std::snprintf(buffer, 16, "%c@%c%d", COORD_LETTER[p], file_char(m.target), rank_of[m.target]);
        return;
    }
    char promo[2] = "";
    switch (m.promoted) {
    case 0: break;
    case 3: case 4: promo[0] = 'n'; break;
    case 7: case 8: promo[0] = 'r'; break;
    case 11: case 12: promo[0] = 'b'; break;
    case 5: case 6: promo[0] = 'k'; break;
    // Catches the remaining codes, including 9 and 10 for the queens.
    default: promo[0] = 'q'; break;
    }
    std::snprintf(buffer, 16, "%c%d%c%d%s", file_char(m.from), rank_of[m.from], file_char(m.target),
                  rank_of[m.target], promo);
}

void move_to_san(char* buffer, const Move& m) { move_to_coord(buffer, m); }

int is_move_text(const char* l) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Tests the shape only, not legality. Each test guards the next, so a short text such as "e2"
    // is rejected at its terminator without reading past it.
    if (!letter(l[0])) return 0;
    if (!(digit(l[1]) || l[1] == '@')) return 0;
    return letter(l[2]) && digit(l[3]);
}

int match_move_text(const char* line, Move* out) {
    Move list[MAX_MOVES];
    int saved = captures;
    // Cleared for the generation alone and then restored, so the caller's setting does not affect
    // the list.
    captures = 0;
    gen_moves(list);
    int count = num_moves;
    captures = saved;
    int found = 0;
    for (int i = 0; i < count; i++) {
        char text[16];
        move_to_coord(text, list[i]);
        if (!same_text(text, line)) continue;
        make_move(list, i);
        if (check_legal(list, i, 1)) {
            *out = list[i];
            found = 1;
        }
        unmake_move(list, i);
    }
    return found;
}
