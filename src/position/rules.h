// How the rule set in force ends a game: the outcome for a side left without
// legal moves, and the bare-king end of losers. Shared by perft, the
// searches, the root's result claims, the proof-number search and the
// suicide tables.
#pragma once

// Pieces of each colour on the board, kings included.
void count_pieces_by_colour(int* white, int* black);

// Outcome for the side to move when it has no legal move: 1 it has won, 0 a
// draw, -1 it has lost.
// - normal chess, crazyhouse, bughouse: checkmated -1, stalemated 0;
// - suicide (chosen as "suicide"): the side with fewer pieces wins, equal
//   counts are a draw (a side without pieces has fewer and wins);
// - giveaway (suicide chosen as "giveaway") and losers: the side without
//   moves wins.
int no_move_outcome();

// Losers: 1 when a side has nothing left but its king (that side has won and
// the game is over), else 0. Always 0 in the other rule sets.
int losers_bare_king();
// Losers: the side (WHITE or BLACK) left with nothing but its king, white
// when both are; -1 when neither is or in the other rule sets.
int losers_bare_king_winner();
