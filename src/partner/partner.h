// Bughouse partner communication.
#pragma once

extern int have_partner;
extern int sitting;
extern int go_count;
extern int play_fast;
extern int partner_dead;
extern int partner_waits;
extern int trades_ok;
// no_trade_retry lives with the holdings (position/holdings.h).

void set_partner(const char* text);
void handle_ptell(const char* line);
// After each engine move in bughouse; reset 1 clears the threat memory.
void check_partner_threats(int reset);
// Restores the standard values of pieces in hand.
void reset_hand_values();
