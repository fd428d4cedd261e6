// Engine settings a chess interface can change: one table serves the UCI
// options and the xboard "feature option" lines, and the table size that
// "Hash" and "memory" set.
#pragma once

#include <cstdio>

enum OptionKind { OPTION_CHECK, OPTION_SPIN, OPTION_COMBO, OPTION_BUTTON };
// Which protocols offer an option.
enum : int { FOR_UCI = 1, FOR_XBOARD = 2 };

struct EngineOption {
    const char* name;
    OptionKind kind;
    int protocols;
    int min, max;         // spin
    const char* choices;  // combo: the values, separated by blanks
    // The current value as text: "true"/"false" for a check, the number for
    // a spin, one of the choices for a combo, "" for a button.
    const char* (*value)();
    // Applies a value already checked against kind, range and choices (the
    // same text forms; a button's is ""); 0 when refused.
    int (*set)(const char* value);
    // The value set at start-up, in the same text form; null when the value
    // comes from elsewhere (kolvo.rc, the files on disk, the game) or for a
    // button.
    const char* default_value;
};

extern const EngineOption ENGINE_OPTIONS[];
extern const int ENGINE_OPTION_COUNT;

constexpr int OPTION_REASON_SIZE = 160;
// Sets the option called name (any case) that protocol (FOR_UCI or
// FOR_XBOARD) offers to value (a check also takes 1/0, on/off; a combo any
// case; a button is pressed, whatever the value). Returns 1 when applied;
// otherwise 0 with the reason in why, and the old value kept.
int set_engine_option(int protocol, const char* name, const char* value, char* why);

// Gives every option that has a default its default, and the settings of
// kolvo.rc theirs: the state of a fresh process before kolvo.rc is read.
void set_default_settings();

// The "option name ... type ..." lines of the UCI options.
void print_uci_options(FILE* out);
// The "feature option=..." lines of the xboard options.
void print_xboard_option_features(FILE* out);

// Megabytes of the transposition tables and the evaluation cache together,
// as allocated now.
int table_megabytes();
// Largest size the tables may be given.
int max_table_megabytes();
// Reallocates the tables to mb megabytes in all, split between the
// transposition tables (with the quiescence table) and the evaluation cache
// as in the default configuration. Returns 1 when done (or nothing to do);
// 0 with the reason in why when the size is out of range or memory runs out
// (the old tables are kept).
int set_table_megabytes(int mb, char* why);

// "Hash" as given by the UCI interface, applied at the next "isready" or
// "ucinewgame" (0: nothing waiting).
extern int pending_hash_mb;
