// Checks of invariants, compiled only into the checked build (the sanitizer
// build defines KOLVO_CHECKS); elsewhere a check costs nothing and its
// condition is not evaluated.
#pragma once

#include "position/types.h"

#ifdef KOLVO_CHECKS
#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void check_failed(const char* condition, const char* file, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}
#define KOLVO_CHECK(condition) ((condition) ? static_cast<void>(0) : check_failed(#condition, __FILE__, __LINE__))
#else
#define KOLVO_CHECK(condition) static_cast<void>(sizeof(!(condition)))
#endif

// Every field of a generated move within its range: a board origin or 0 for
// a drop (which names the piece dropped), a board target, piece codes for the
// captured and promoted pieces, a castling code 0..4, an en-passant flag.
constexpr bool move_fields_ok(const Move& m) {
    return (m.from == 0 ? m.promoted > FRAME && m.promoted < EMPTY : m.from >= A1 && m.from <= H8) &&
           m.target >= A1 && m.target <= H8 && m.captured > FRAME && m.captured <= EMPTY &&
           m.promoted >= 0 && m.promoted < EMPTY && m.castled >= 0 && m.castled <= 4 && (m.ep == 0 || m.ep == 1);
}

// The search checks the whole board (check_board) at one node in
// BOARD_CHECK_MASK + 1: the walk over every square would double the time of
// the checked build's tests; make and unmake check the squares they touch.
constexpr long BOARD_CHECK_MASK = 255;

// A score the searches and the evaluations may return or store.
constexpr bool score_in_bounds(int s) { return s >= -MATE && s <= MATE; }
