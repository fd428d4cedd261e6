// stub: partner tells come later
#include "partner/partner.h"

int have_partner;
int sitting;
int go_count = 1;
int play_fast;
int partner_dead;
int partner_waits;
int trades_ok = 1;

void set_partner(const char*) {}
void handle_ptell(const char*) {}
void check_partner_threats(int) {}
void reset_hand_values() {}
