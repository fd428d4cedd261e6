/*
 * Suggests a move for the side to move and lists the book moves of the position. After a search,
 * remember_hint stores the expected next move with a key of the board; find_hint offers it only
 * while that key still matches and the move is legal, and otherwise falls back to the heaviest
 * text book move, then the heaviest BinBook move. The key is read from the live position, so a
 * played move must be on the board before remember_hint is called.
 */
#include "interface/hint.h"

#include <cerrno>
#include <cstdio>

#include "book/binbook.h"
#include "book/textbook.h"
#include "interface/game.h"
#include "interface/report.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/notation.h"
#include "position/zobrist.h"
#include "search/search.h"

namespace {

// The position a hint belongs to.
struct PositionKey {
    uint32_t hash, hold_hash;
    int white_to_move;
    Variant variant;
};

PositionKey current_key() { return PositionKey{hash, hold_hash, white_to_move, variant}; }

bool same_key(const PositionKey& a, const PositionKey& b) {
    return a.hash == b.hash && a.hold_hash == b.hold_hash && a.white_to_move == b.white_to_move &&
           a.variant == b.variant;
}

Move hint_move;
PositionKey hint_key;
bool have_hint;

// The legal move of the current position equal to m, if there is one.
bool legal_here(const Move& m, Move* out) {
    // The moves are generated and tried at ply 1; the caller's ply is put back before returning.
    const int saved = ply;
    ply = 1;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    bool found = false;
    for (int i = 0; i < count && !found; i++) {
        if (!same_move(list[i], m)) continue;
        // check_legal judges the move once it is made on the board, so it is taken back whether or
        // not it passes.
        make_move(list, i);
        found = check_legal(list, i, checked) != 0;
        unmake_move(list, i);
        if (found) *out = list[i];
    }
    ply = saved;
    return found;
}

constexpr int MAX_LISTED = MAX_MOVES;

// Distinct moves of a text book candidate list with how often each occurs.
int count_text_book_moves(Move* moves, int* weights) {
    static Move lines[MAX_BOOK_LINES];
    const int saved = ply;
    ply = 1;
    const int n = text_book_moves(lines, MAX_BOOK_LINES);
    ply = saved;
    int distinct = 0;
    for (int i = 0; i < n; i++) {
        int k = 0;
        while (k < distinct && !same_move(moves[k], lines[i])) k++;
        if (k == distinct) {
            // A full table drops further new moves, while moves already in it go on being counted.
            if (distinct == MAX_LISTED) continue;
            moves[distinct] = lines[i];
            weights[distinct++] = 0;
        }
        // Book lines giving e4, d4, e4 end as e4 with weight 2 and d4 with weight 1.
        weights[k]++;
    }
    return distinct;
}

long binbook_weight(const BookEntry& e) { return static_cast<long>(e.played) + e.learned; }

}  // namespace

void remember_hint(const Move& played) {
    // Without a completed iteration the earlier hint stays, and its key keeps it from being
    // offered in another position.
    if (completed_depth < 1) return;
    // Index 1 is the best move of the searched position. With no move played, as after background
    // thinking, that is the hint; after the engine's move it is the expected reply at index 2.
    const int first = is_no_move(played) ? 1 : 2;
    if (pv_len[1] <= first) return;
    // If the line begins with another move, its reply belongs to a different position.
    if (first == 2 && !same_move(pv_table[1][1], played)) return;
    hint_move = pv_table[1][first];
    hint_key = current_key();
    have_hint = !is_no_move(hint_move);
}

void forget_hint() { have_hint = false; }

int find_hint(Move* m) {
    if (have_hint && same_key(hint_key, current_key()) && legal_here(hint_move, m)) return 1;
    Move moves[MAX_LISTED];
    int weights[MAX_LISTED];
    const int n = count_text_book_moves(moves, weights);
    int best = -1;
    // The strict comparison lets the first of equal weights win.
    for (int i = 0; i < n; i++)
        if (best < 0 || weights[i] > weights[best]) best = i;
    if (best >= 0) {
        *m = moves[best];
        return 1;
    }
    BookEntry entries[MAX_LISTED];
    const int b = list_binbook_moves(moves, entries, MAX_LISTED);
    // best is still -1 here, since a text book move would have returned above. A negative count
    // skips the loop, so the result is 0.
    for (int i = 0; i < b; i++)
        if (best < 0 || binbook_weight(entries[i]) > binbook_weight(entries[best])) best = i;
    if (best >= 0) {
        *m = moves[best];
        return 1;
    }
    return 0;
}

void print_hint() {
    Move m;
    if (!find_hint(&m)) {
        if (!xboard_mode) std::printf("No hint: no search or book move for this position yet.\n");
        return;
    }
    char text[MOVE_TEXT_SIZE];
    move_to_coord(text, m);
    std::printf("Hint: %s\n", text);
}

namespace {

// Fills order[0..n) with the indices of weights, greatest weight first,
// keeping the order of equals.
void order_by_weight(const long* weights, int n, int* order) {
    // Insertion sort on indices: weights 3, 5, 5 give the order 1, 2, 0.
    for (int i = 0; i < n; i++) {
        int j = i;
        for (; j > 0 && weights[order[j - 1]] < weights[i]; j--) order[j] = order[j - 1];
        order[j] = i;
    }
}

// One listed move: coordinates, SAN and weight.
void print_book_line(const Move& m, long weight, const BookEntry* e) {
    char coord[MOVE_TEXT_SIZE], san[MOVE_TEXT_SIZE];
    move_to_coord(coord, m);
    const int saved = ply;
    ply = 1;
    move_to_san(san, m);
    ply = saved;
    std::printf("  %-6s %-8s weight %ld", coord, san, weight);
    // Text book moves come with a null entry and show their weight alone.
    if (e)
        std::printf(" (played %lu, learned %d)", static_cast<unsigned long>(e->played), static_cast<int>(e->learned));
    std::printf("\n");
}

}  // namespace

void print_book_moves() {
    Move moves[MAX_LISTED];
    int counts[MAX_LISTED];
    long weights[MAX_LISTED];
    int order[MAX_LISTED];
    bool any = false;
    const int n = count_text_book_moves(moves, counts);
    if (n > 0) {
        any = true;
        for (int i = 0; i < n; i++) weights[i] = counts[i];
        order_by_weight(weights, n, order);
        std::printf(" Text book %s (weight: lines):\n", text_book_name(variant));
        for (int i = 0; i < n; i++) print_book_line(moves[order[i]], weights[order[i]], nullptr);
    }
    BookEntry entries[MAX_LISTED];
    char why[160];
    const int b = list_binbook_moves(moves, entries, MAX_LISTED, why, sizeof why);
    // A BinBook that does not exist is passed over silently; other failures are reported with
    // their reason.
    if (b < 0 && errno != ENOENT) std::printf(" BinBook %s %s: not read.\n", binbook_name(variant), why);
    if (b > 0) {
        any = true;
        for (int i = 0; i < b; i++) weights[i] = binbook_weight(entries[i]);
        order_by_weight(weights, b, order);
        std::printf(" BinBook %s (weight: played + learned):\n", binbook_name(variant));
        // Only order is sorted, so moves, weights and entries must all be read through it to stay
        // matched.
        for (int i = 0; i < b; i++) print_book_line(moves[order[i]], weights[order[i]], &entries[order[i]]);
    }
    if (!any) std::printf(" No book moves for this position.\n");
    std::printf("\n");
}
