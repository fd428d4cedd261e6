// The rule sets: one row of switches each, and the names they are chosen by.
#pragma once

#include "position/board.h"
#include "position/types.h"

// How a side without a legal move fares.
enum NoMoveRule : unsigned char {
    NO_MOVE_MATE_OR_STALEMATE,  // mated in check, else a draw
    NO_MOVE_WINS,               // it wins
    NO_MOVE_FEWER_PIECES_WIN,   // the side with fewer pieces wins, equal counts draw
};

// Which hand-written evaluation scores a position.
enum EvalKind : unsigned char { EVAL_DROPS, EVAL_NORMAL, EVAL_SUICIDE, EVAL_LOSERS };

// The switches the Variant code fixes (giveaway has suicide's), read
// through rules().
struct VariantRules {
    // The rules of play.
    bool drops;                // captured pieces go to a hand and are dropped back
    bool hand_in_key;          // the hands are the player's own, and part of the position's key
    bool partner_board;        // a partner's game feeds the hands and shares the clock
    bool royal_king;           // a king may not be left attacked; else it is a piece like the others
    bool captures_compulsory;  // a capture must be played when there is one
    bool no_pieces_wins;       // a side that has lost every piece wins
    bool bare_king_wins;       // a side left with its king alone wins

    // How the engine plays it.
    EvalKind eval;
    bool endgame_tables;        // the suicide endgame tables score its positions (see stb_rules_apply)
    bool proof_search;          // proof-number search at the root, and its check of the chosen move
    bool legal_list_at_node;    // a node evaluates first (a decided game ends it), then lists its legal
                                // moves itself, the captures alone when there are any
    bool quiescence;            // the horizon searches the captures; else it evaluates
    bool prune_by_eval;         // the static evaluation bounds a quiet move's gain (razoring, futility,
                                // the modern profile's static evaluation)
    bool wide_margins;          // scores swing more than in normal chess: a wider futility margin and
                                // aspiration windows
    bool capture_gain_doubled;  // a capture's value counts twice in the futility test
    bool null_needs_officers;   // the modern null move needs a piece besides pawns (zugzwang)
    bool single_move_deepens;   // a node with one move is searched a ply deeper (no one-reply extension)
    bool learned_scores_bound;  // a learned position's score is stored as an upper bound, not exact
};

// A rule set: its name, the switches of its Variant code, and those in
// which giveaway differs from suicide, read through rule_set().
struct RuleSet {
    const char* name;  // what it is chosen by and printed as
    Variant variant;
    int giveaway;  // 1 for suicide chosen as "giveaway" (the value of the global giveaway)
    bool castling;
    NoMoveRule no_move;
    bool modern_search;     // the modern profile searches it (else the classic search does)
    bool modern_time_plan;  // the modern profile plans its time under a clock
    VariantRules play;
};

// The switches of each Variant code: those not set are off.
constexpr VariantRules make_crazyhouse_rules() {
    VariantRules r{};
    r.drops = r.hand_in_key = r.royal_king = true;
    r.eval = EVAL_DROPS;
    r.quiescence = r.prune_by_eval = r.wide_margins = r.capture_gain_doubled = true;
    return r;
}

constexpr VariantRules make_bughouse_rules() {
    VariantRules r{};
    r.drops = r.partner_board = r.royal_king = true;
    r.eval = EVAL_DROPS;
    r.quiescence = r.prune_by_eval = r.wide_margins = r.capture_gain_doubled = true;
    return r;
}

constexpr VariantRules make_normal_rules() {
    VariantRules r{};
    r.royal_king = true;
    r.eval = EVAL_NORMAL;
    r.quiescence = r.prune_by_eval = r.null_needs_officers = true;
    return r;
}

constexpr VariantRules make_suicide_rules() {
    VariantRules r{};
    r.captures_compulsory = r.no_pieces_wins = true;
    r.eval = EVAL_SUICIDE;
    r.endgame_tables = r.proof_search = r.wide_margins = r.capture_gain_doubled = true;
    r.single_move_deepens = r.learned_scores_bound = true;
    return r;
}

constexpr VariantRules make_losers_rules() {
    VariantRules r{};
    r.royal_king = r.captures_compulsory = r.bare_king_wins = true;
    r.eval = EVAL_LOSERS;
    r.proof_search = r.legal_list_at_node = r.prune_by_eval = r.wide_margins = r.learned_scores_bound = true;
    return r;
}

// Indexed by the Variant code, giveaway last.
// clang-format off
constexpr RuleSet RULE_SETS[] = {
    // name        code        giveaway castling no move          modern search, time plan, switches
    {"crazyhouse", CRAZYHOUSE, 0,       true,    NO_MOVE_MATE_OR_STALEMATE, true,  true,  make_crazyhouse_rules()},
    {"bughouse",   BUGHOUSE,   0,       true,    NO_MOVE_MATE_OR_STALEMATE, true,  false, make_bughouse_rules()},
    {"normal",     NORMAL,     0,       true,    NO_MOVE_MATE_OR_STALEMATE, true,  true,  make_normal_rules()},
    {"suicide",    SUICIDE,    0,       false,   NO_MOVE_FEWER_PIECES_WIN,  true,  true,  make_suicide_rules()},
    {"losers",     LOSERS,     0,       true,    NO_MOVE_WINS,              false, false, make_losers_rules()},
    {"giveaway",   SUICIDE,    1,       true,    NO_MOVE_WINS,              false, false, make_suicide_rules()},
};
// clang-format on

// The row of suicide chosen as "giveaway", after the rows of the Variant codes.
constexpr int GIVEAWAY_RULES = LOSERS + 1;

static_assert(sizeof RULE_SETS / sizeof RULE_SETS[0] == GIVEAWAY_RULES + 1, "a row per rule set");
static_assert(RULE_SETS[CRAZYHOUSE].variant == CRAZYHOUSE && RULE_SETS[BUGHOUSE].variant == BUGHOUSE &&
                  RULE_SETS[NORMAL].variant == NORMAL && RULE_SETS[SUICIDE].variant == SUICIDE &&
                  RULE_SETS[LOSERS].variant == LOSERS && RULE_SETS[GIVEAWAY_RULES].variant == SUICIDE &&
                  RULE_SETS[GIVEAWAY_RULES].giveaway == 1,
              "rows in the order of the Variant codes");

// The row of rule set v, suicide as "giveaway" when giveaway_rules is set.
constexpr const RuleSet& rules_of(Variant v, int giveaway_rules) {
    return RULE_SETS[v == SUICIDE && giveaway_rules ? GIVEAWAY_RULES : v];
}

// The row of the rule set being played.
inline const RuleSet& rule_set() { return rules_of(variant, giveaway); }

// The switches of the rule set being played that its Variant code fixes.
// (Read in the hot paths: the known range of the code lets the compiler
// turn a switch into a test of the code, as cheap as comparing it.)
inline const VariantRules& rules() {
    if (static_cast<unsigned>(variant) > LOSERS) __builtin_unreachable();
    return RULE_SETS[variant].play;
}

// The rows in the order the "variant" command tries their names.
constexpr const RuleSet* VARIANT_NAMES[] = {
    &RULE_SETS[NORMAL],  &RULE_SETS[CRAZYHOUSE],     &RULE_SETS[BUGHOUSE],
    &RULE_SETS[SUICIDE], &RULE_SETS[GIVEAWAY_RULES], &RULE_SETS[LOSERS],
};

// The row called exactly name; nullptr when there is none.
const RuleSet* variant_named(const char* name);
// The name of rule set v, suicide as "giveaway" when giveaway is 1.
const char* variant_name(Variant v, int giveaway = 0);
