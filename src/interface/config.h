// The configuration file "kolvo.rc": table sizes, search and evaluation
// switches and the crazyhouse tables, read once at start-up.
#pragma once

// "result" feeds the learning when set.
extern int learning_enabled;
// Decimal weighted sum of the main switches, for the server's finger note.
constexpr int RC_FINGERPRINT_SIZE = 16;
extern char rc_fingerprint[RC_FINGERPRINT_SIZE];

constexpr const char* RC_FILE_NAME = "kolvo.rc";

// Table sizes outside 1..max are refused (the default is used instead).
constexpr int MAX_TT_SIZE = 50000000;       // entries per table, 60 bytes each over three tables
constexpr int MAX_ECACHE_SIZE = 200000000;  // 12 bytes each
constexpr int MAX_PN_NODES = 40000000;      // 44 bytes each
// Factors outside this range are refused (1.0 is used instead), and
// configured table values are held to +-MAX_RC_TABLE_VALUE, so that scaled
// values stay within int.
constexpr float MAX_ZH_SCALE = 100.0f;
constexpr int MAX_RC_TABLE_VALUE = 1000000;

// Gives the settings of kolvo.rc their defaults.
void set_rc_defaults();

// Reads "kolvo.rc" from the current directory (or applies the defaults and
// prints "No configuration file!"), sets rc_fingerprint, then prepares the
// crazyhouse tables and allocates the transposition tables and the ECache.
// Called once, first thing at start-up.
void read_rc_file();
