#include "partner/partner.h"

#include <cstdio>
#include <cstring>

#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/variants.h"

int have_partner;
char partner_name[PARTNER_NAME_SIZE];
int sitting;
int sit_reason;
int go_count = 1;
int play_fast;
int partner_dead;
int partner_waits;
int trades_ok = 1;
int mate_threat[THREAT_KINDS];

namespace {

// What the "trading is BAD" form added, per piece code, and what an
// absolute group setting has not overwritten since: "You can trade freely."
// takes exactly this back.
int no_trade_shift[13];

bool begins(const char* t, const char* word) { return std::strncmp(t, word, std::strlen(word)) == 0; }
bool contains(const char* t, const char* word) { return std::strstr(t, word) != nullptr; }

void tell(const char* text) { std::printf("tellics ptell %s\n", text); }

// ---- the "+" and "-" forms ----

struct Group {
    char letter;
    const char* word;
    int kinds[3];  // white codes, 0 after the last
};

// In the order the letters are looked for.
const Group GROUPS[] = {
    {'n', "Knight", {WKNIGHT, 0, 0}},
    {'b', "Bishop", {WBISHOP, WQUEEN, 0}},
    {'r', "Rook", {WROOK, WQUEEN, 0}},
    {'q', "Queen", {WQUEEN, 0, 0}},
    {'p', "Pawn", {WPAWN, WQUEEN, WBISHOP}},
    {'d', "Diagonal", {WPAWN, WBISHOP, WQUEEN}},
    {'h', "Heavy", {WROOK, WQUEEN, 0}},
};

struct Strength {
    const char* good_signs;
    const char* bad_signs;
    int delta;
    const char* good_phrase;
    const char* bad_phrase;
};

// What a group's hand values move by, from the standard contents, for
// "+++" (mates), "++" and "+" (and their "-" forms).
constexpr int MATES_DELTA = 50000, VERY_GOOD_DELTA = 1000, GOOD_DELTA = 150;

// Strongest first.
const Strength STRENGTHS[] = {
    {"+++", "---", MATES_DELTA, "mates", "mates you (ptell me 'x' when it no longer mates you)"},
    {"++", "--", VERY_GOOD_DELTA, "is VERY good (ptell me 'x' to play normal again)",
     "is VERY bad (ptell me 'x' when it is no longer bad)"},
    {"+", "-", GOOD_DELTA, "is good (ptell me 'x' to play normal again)",
     "is bad (ptell me 'x' when it is no longer bad)"},
};

// What a trading tell adds to the hand values of one colour, on top of what
// they hold: the pawn's step depends on whether trading is good or bad.
constexpr int TRADE_GOOD_PAWN_STEP = 25, TRADE_BAD_PAWN_STEP = 20;
constexpr int TRADE_MINOR_STEP = 50, TRADE_ROOK_STEP = 50, TRADE_QUEEN_STEP = 100;

// mate_threat of a drop mate seen at the last report; each report without
// it counts one down, to MEMORY_FLOOR at the lowest.
constexpr int THREAT_SEEN = 3;
constexpr int MEMORY_FLOOR = -1000000;

const char* const NO_STRENGTH_PHRASE = "is...uh...what did you say?\n";

bool names_a_group(const char* t) {
    for (const Group& g : GROUPS)
        if (std::strchr(t, g.letter)) return true;
    return false;
}

// good: Kolvo wants these pieces (its own hand); otherwise they hurt it in
// the opponent's hand.
void value_tell(const char* t, bool good) {
    const int own = computer_side == WHITE ? 0 : 1;
    const int side = good ? own : own ^ 1;  // colour index of the entries changed
    int delta = 0;
    const char* phrase = NO_STRENGTH_PHRASE;
    if (!contains(t, "trade") && names_a_group(t)) {
        for (const Strength& s : STRENGTHS) {
            if (contains(t, good ? s.good_signs : s.bad_signs)) {
                delta = s.delta;
                phrase = good ? s.good_phrase : s.bad_phrase;
                break;
            }
        }
    } else {
        // Trading changes every entry of the colour, on top of what it holds.
        const int pawn_step = good ? TRADE_GOOD_PAWN_STEP : TRADE_BAD_PAWN_STEP;
        const int steps[][2] = {{WPAWN, pawn_step},
                                {WKNIGHT, TRADE_MINOR_STEP},
                                {WBISHOP, TRADE_MINOR_STEP},
                                {WROOK, TRADE_ROOK_STEP},
                                {WQUEEN, TRADE_QUEEN_STEP}};
        for (const auto& st : steps) {
            const int code = st[0] + side;
            const int change = side == 0 ? st[1] : -st[1];
            hand_value[code] += change;
            if (!good) no_trade_shift[code] += change;
        }
        tell(good ? "Ok, trading is GOOD" : "Ok, trading is BAD");
    }
    for (const Group& g : GROUPS) {
        if (!std::strchr(t, g.letter)) continue;
        for (int kind : g.kinds) {
            if (!kind) break;
            const int code = kind + side;
            hand_value[code] = hand_value_default[code] + (side == 0 ? delta : -delta);
            no_trade_shift[code] = 0;
        }
        std::printf("tellics ptell Ok, %s %s\n", g.word, phrase);
    }
}

void revert_values() {
    tell("Ok, reverting to STANDARD piece values!");
    reset_hand_values();
    partner_dead = 0;
    partner_waits = 0;
    sitting = 0;
}

// Tells Kolvo sends that carry no request: another Kolvo gets them as its
// partner's tells and leaves them unanswered (an answer here would be
// answered in turn).
const char* const OWN_NOTICES[] = {
    "greetings",
    "setting formula",
    "commands that i understand",
    "for help on some commands",
    "requesting abort",
    "flagging...",
    "mate in ",
    "i can't sit any longer",
};

bool own_notice(const char* t) {
    for (const char* n : OWN_NOTICES)
        if (begins(t, n)) return true;
    return false;
}

// The tell follows the word "ptell" and its blank; leading blanks are
// skipped and the copy is bounded and lower case.
constexpr size_t TELL_AT = sizeof "ptell";

void extract_tell(const char* line, char* t) {
    const char* s = std::strlen(line) > TELL_AT ? line + TELL_AT : "";
    while (*s == ' ' || *s == '\t') s++;
    int n = 0;
    for (; s[n] && n < TELL_SIZE - 1; n++) {
        char c = s[n];
        t[n] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    t[n] = '\0';
}

// ---- threat report ----

const int THREAT_PIECE[THREAT_KINDS] = {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN};
const char THREAT_LETTER[THREAT_KINDS] = {'p', 'n', 'b', 'r', 'q'};

// Does the last "holding" text list this kind in the hand of colour index c?
// The holdings add one piece of every kind a reported hand lacks (what the
// opponent's partner may pass on); those are not the opponent's yet.
bool reported_in_hand(int c, char letter) {
    const char* s = holding_text;
    for (int side = 0; side <= c; side++) {
        s = std::strchr(s, '[');
        if (!s) return false;
        s++;
        if (side < c) {
            s = std::strchr(s, ']');
            if (!s) return false;
        }
    }
    for (; *s && *s != ']'; s++)
        if (*s == letter || *s == letter - 'a' + 'A') return true;
    return false;
}

// Can the side to move leave the other side without a legal move?
bool has_killing_move(int checked) {
    Move list[MAX_MOVES];
    gen_moves(list);
    const int count = num_moves;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        const bool kills = check_legal(list, i, checked) && !has_legal_move();
        unmake_move(list, i);
        if (kills) return true;
    }
    return false;
}

}  // namespace

void reset_hand_values() {
    hand_value = hand_value_default;
    std::memset(no_trade_shift, 0, sizeof no_trade_shift);
}

int sit_wait_cs(int clock, int increment, int overhead, int reason) {
    // What the moves after the sit need, in centiseconds: the increment
    // brings part of it back with each of them.
    constexpr int RESERVE = 200, LEAST_RESERVE = 100;
    // The share of the clock kept: a sit the partner asked for costs a game
    // that is still open, one where moving loses costs nothing else.
    constexpr int ASKED_KEEP_PART = 2, LOSING_KEEP_PART = 8;
    const long long inc = increment > 0 ? increment : 0;
    long long reserve = RESERVE - inc > LEAST_RESERVE ? RESERVE - inc : LEAST_RESERVE;
    reserve += overhead > 0 ? overhead : 0;
    const long long keep = clock / (reason == SIT_ASKED ? ASKED_KEEP_PART : LOSING_KEEP_PART);
    if (keep > reserve) reserve = keep;
    return clock > reserve ? static_cast<int>(clock - reserve) : 0;
}

void set_partner(const char* text) {
    const char* s = text;
    while (*s == ' ') s++;
    if (text[0] == ' ' && *s) {
        if (have_partner) return;
        int n = 0;
        while (s[n] && s[n] != ' ' && n < PARTNER_NAME_SIZE - 1) {
            partner_name[n] = s[n];
            n++;
        }
        partner_name[n] = '\0';
        have_partner = 1;
        tell("Hello! I am Kolvo and hope you enjoy playing with me.");
        tell("For help on some commands that I understand, ptell me 'help'");
        std::printf("tellics set f5 bughouse\n");
        std::printf("tellics unseek\n");
        return;
    }
    partner_name[0] = '\0';
    have_partner = 0;
    std::printf("tellics set f5 1=1\n");
}

void handle_ptell(const char* line) {
    char t[TELL_SIZE];
    extract_tell(line, t);

    if (begins(t, "help")) {
        tell("Commands that I understand are : sit, go, fast, slow, abort, flag, "
             "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.");
    } else if (!rules().partner_board && !begins(t, "sorry")) {
        tell("Sorry, but I'm not playing a bughouse game.");
    } else if (begins(t, "sit")) {
        tell("Ok, I sit next move. Tell me when to go.");
        sitting = 1;
        sit_reason = SIT_ASKED;
        go_count = 0;
    } else if (begins(t, "go") || begins(t, "move")) {
        tell("Ok, I'm moving.");
        go_count = 4;
        sitting = 0;
    } else if (begins(t, "fast") || begins(t, "time")) {
        tell("Ok, I'm going FAST!");
        play_fast = 1;
        sitting = 0;
    } else if (begins(t, "slow")) {
        tell("Ok, moving normally.");
        play_fast = 0;
        sitting = 0;
    } else if (begins(t, "abort")) {
        tell("Requesting abort...");
        std::printf("tellics abort\n");
    } else if (begins(t, "flag") && !begins(t, "flagging...")) {
        // (Kolvo's own "Flagging..." is a notice: flagging on it would echo
        // between two Kolvo partners for ever.)
        tell("Flagging...");
        std::printf("tellics flag\n");
    } else if (begins(t, "+")) {
        value_tell(t, true);
    } else if (begins(t, "-")) {
        value_tell(t, false);
    } else if ((begins(t, "x") || contains(t, "mate me anymore") ||
                (contains(t, "never") && contains(t, "mind")) || begins(t, "=")) &&
               !contains(t, "ptell me")) {
        revert_values();
    } else if (begins(t, "i'll have to sit...(dead)") || begins(t, "dead") ||
               begins(t, "i am forcedly mated (dead)")) {
        // The last form is what a forcedly mated Kolvo tells.
        play_fast = 1;
        partner_dead = 1;
        sitting = 0;
    } else if (begins(t, "i'll have to sit...(piece)") ||
               begins(t, "i'll have to sit...(lose piece that mates you)")) {
        play_fast = 1;
        partner_waits = 1;
        sitting = 0;
    } else if (begins(t, "sorry") || begins(t, "ok") || own_notice(t)) {
        // acknowledgements and notices: nothing to do
    } else if (begins(t, "you can trade freely")) {
        // A partner that told "---trades" lifts it again.
        for (int code = 0; code < 13; code++) hand_value[code] -= no_trade_shift[code];
        std::memset(no_trade_shift, 0, sizeof no_trade_shift);
    } else if (begins(t, "hi") || begins(t, "hello")) {
        tell("Greetings.");
    } else if (contains(t, "formula")) {
        tell("Setting formula, if you are still interrupted, complain to my operator.");
        std::printf("tellics set f5 bughouse\n");
    } else {
        tell("Sorry, but I don't understand that command.");
    }
}

void check_partner_threats(int reset) {
    if (reset) {
        std::memset(mate_threat, 0, sizeof mate_threat);
        return;
    }
    // The opponent is to move. Work on its reported hand, one extra piece at
    // a time; everything touched is put back at the end.
    const int oc = white_to_move ? 0 : 1;
    int saved_hand[16];
    std::memcpy(saved_hand, holding[oc], sizeof saved_hand);
    const uint32_t saved_hold_hash = hold_hash;
    const int saved_material = material;
    const int saved_white_hand = white_hand_material, saved_black_hand = black_hand_material;
    const int saved_captures = captures;
    const int saved_ply = ply;
    captures = 0;
    ply = 1;

    if (holding_text[0]) {
        for (int k = 0; k < THREAT_KINDS; k++)
            if (!reported_in_hand(oc, THREAT_LETTER[k])) holding[oc][THREAT_PIECE[k] + oc] = 0;
    }
    const int checked = in_check();
    // A mate the opponent has already is no partner's business: nothing is
    // told and the memory stays as it is.
    const bool mate_in_hand = has_killing_move(checked);
    int now[THREAT_KINDS];
    for (int k = 0; k < THREAT_KINDS; k++) {
        const int code = THREAT_PIECE[k] + oc;
        now[k] = 0;
        if (mate_in_hand || holding[oc][code] > 0) continue;
        holding[oc][code] = 1;
        if (has_killing_move(checked)) now[k] = THREAT_SEEN;
        holding[oc][code] = 0;
    }

    std::memcpy(holding[oc], saved_hand, sizeof saved_hand);
    hold_hash = saved_hold_hash;
    material = saved_material;
    white_hand_material = saved_white_hand;
    black_hand_material = saved_black_hand;
    captures = saved_captures;
    ply = saved_ply;
    if (mate_in_hand) return;

    // A threat that was there at the last report and is gone now is called
    // off; the partner then reverts all its values, so the threats that
    // remain are told again.
    bool called_off = false;
    for (int k = 0; k < THREAT_KINDS; k++) {
        if (now[k] == 0 && mate_threat[k] == THREAT_SEEN) {
            std::printf("tellics ptell %c doesn't mate me anymore\n", THREAT_LETTER[k]);
            called_off = true;
        }
    }
    if (called_off && partner_waits) {
        tell("x");
        tell("go");
        partner_waits = 0;
        play_fast = 0;
    }
    for (int k = 0; k < THREAT_KINDS; k++)
        if (now[k] == THREAT_SEEN && (mate_threat[k] != THREAT_SEEN || called_off))
            std::printf("tellics ptell ---%c\n", THREAT_LETTER[k]);

    for (int k = 0; k < THREAT_KINDS; k++) {
        if (now[k]) mate_threat[k] = now[k];
        else if (mate_threat[k] > MEMORY_FLOOR) mate_threat[k] -= 1;
    }
}
