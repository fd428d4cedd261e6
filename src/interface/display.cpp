/*
 * Prints the shared board row by row, choosing rank and file order from the side given, with each
 * cell's text looked up by piece code.
 */
#include "interface/display.h"

#include "position/board.h"

namespace {

const char* const CELL[EMPTY + 1] = {"!!", " P", "*P", " N", "*N", " K", "*K",
                                     " R", "*R", " Q", "*Q", " B", "*B", "  "};
const char* const SEPARATOR = "+----+----+----+----+----+----+----+----+";

}  // namespace

void display_board(FILE* out, int side) {
    const bool white_below = (side & 1) != 0;
    std::fprintf(out, "  %s\n", SEPARATOR);
    for (int i = 0; i < 8; i++) {
        const int rank = white_below ? 8 - i : 1 + i;
        // Rows are 12 squares wide, so rank 1 starts at 24 and rank 8 at 108; the inner loop walks
        // the whole row, backwards for Black, and skips frame squares.
        const int row_start = 12 * (rank + 1);  // first (frame) square of the row
        std::fprintf(out, "%d |", rank);
        for (int j = 0; j < 12; j++) {
            const int p = board[row_start + (white_below ? j : 11 - j)];
            if (p == FRAME) continue;
            std::fprintf(out, " %s |", p > FRAME && p <= EMPTY ? CELL[p] : "??");
        }
        std::fprintf(out, "\n  %s\n", SEPARATOR);
    }
    if (white_below)
        std::fprintf(out, "\n     a    b    c    d    e    f    g    h\n\n");
    else
        std::fprintf(out, "\n     h    g    f    e    d    c    b    a\n\n");
}
