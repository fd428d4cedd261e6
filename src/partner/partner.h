// Bughouse partner communication: the partner handshake, the tells Kolvo
// understands and answers, the hand values they change, sitting, and the
// drop-mate threats reported after each of Kolvo's moves.
#pragma once

constexpr int PARTNER_NAME_SIZE = 256;
// Longest tell kept for matching; the rest of a longer tell is ignored.
constexpr int TELL_SIZE = 256;
// Kinds of the threat memory, in report order.
enum : int { THREAT_PAWN, THREAT_KNIGHT, THREAT_BISHOP, THREAT_ROOK, THREAT_QUEEN, THREAT_KINDS };

extern int have_partner;
extern char partner_name[PARTNER_NAME_SIZE];
// Kolvo does not start thinking on its turn (the loop still ponders).
extern int sitting;
// Why Kolvo sits: the partner asked ("sit"), or the search found that moving
// loses (mated on the board, or every move gives up a piece that mates the
// partner). Read only while sitting is set.
enum SitReason : int { SIT_ASKED, SIT_LOSING };
extern int sit_reason;
// Moves still played although the search decides to sit; the loop takes
// one off after each of Kolvo's moves (it goes negative).
extern int go_count;
// The search caps its time per move.
extern int play_fast;
extern int partner_dead;   // the partner is forcedly mated and sits
extern int partner_waits;  // the partner sits rather than lose a piece that mates Kolvo
extern int trades_ok;      // "You can trade freely." is due once the danger is gone
// no_trade_retry and hand_value_default live with the holdings (position/holdings.h).

// Drop-mate memory per kind: 3 when the threat was seen at the last report,
// then one less after each report without it.
extern int mate_threat[THREAT_KINDS];

// text: what follows "partner" (or "$partner"). A blank and a name start a
// partnership (greeting once); anything else ends it.
void set_partner(const char* text);
// line: the whole "ptell ..." input line; the tell starts at position 6.
void handle_ptell(const char* line);
// After each of Kolvo's moves in bughouse, with the opponent to move: tells
// the partner which piece in the opponent's hand would mate Kolvo, and when
// such a threat has gone. reset 1 only clears the memory. Leaves the
// position and the hands as it found them.
void check_partner_threats(int reset);
// Restores the standard values of pieces in hand.
void reset_hand_values();

// Centiseconds Kolvo may sit on a turn that began with clock centiseconds on
// its clock (increment and overhead in centiseconds): it then moves with a
// reserve left, half the clock when the partner asked, an eighth when moving
// loses, and never less than two seconds less the increment (one second at
// least) plus the overhead. 0 when the clock holds no more than the reserve.
int sit_wait_cs(int clock, int increment, int overhead, int reason);

// The loop's rules. requested: the interface asked for a move ("go", "?"),
// which is always answered with one.
// Kolvo starts no search of its own on its turn: it sits, and no "go" tell
// has moves left.
inline bool sits_out_turn(int requested) { return sitting && go_count <= 0 && !requested; }
// The search decided to sit: its move is dropped when go_count is exactly 0.
inline bool drops_sitting_move(int requested) { return sitting && go_count == 0 && !requested; }
