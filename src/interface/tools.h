// Test and measuring commands: the EPD suite runner ("test") and the speed
// test ("speed"). The "perft" command is in the command table.
#pragma once

// "test": asks for a suite file and the seconds per move on standard input,
// then runs the suite.
void run_epd_suite();
// Runs the suite in file name at seconds per move; prints a message and
// returns when the file cannot be opened.
void run_epd_file(const char* name, int seconds);

// "speed": times move generation, make/unmake, make/legality/unmake and
// evaluation on a fixed position, which stays on the board.
void speed_test();
// The same with chosen loop counts (speed_test uses 5000000, 50000000,
// 50000000, 10000000).
void speed_test_counts(long movegen_loops, long make_loops, long cycle_loops, long eval_loops);

constexpr const char* SPEED_FEN = "r3kb1r/3n1pp1/p6p/2pPp2q/Pp2N3/3B2PP/1PQ2P2/R3K2R w KQkq";
