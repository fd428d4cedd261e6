/*
 * Tests how the engine talks with its bughouse partner: which tells it answers, what they change,
 * and when it reports a mate threat by itself. Most tests push an input line through run_line and
 * compare the text it returns, then look at global flags such as sitting, play_fast and
 * hand_value. Threat tests load a position instead and capture what check_partner_threats prints.
 * Since all of this state is global, the fixture resets it before a test, and tests that need a
 * fresh start midway call SetUp again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interface/report.h"
#include "loop_fixture.h"
#include "partner/partner.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position_setup.h"
#include "snapshot.h"

namespace {

class Partner : public ::testing::Test {
protected:
    // Selects bughouse after the loop reset, because outside it nearly all tells are turned away.
    // The call with 1 at the end clears the remembered threats, so no test inherits a report that
    // was already made. Expected hand values depend on computer_side, so the tests that check them
    // by colour set it themselves.
    void SetUp() override {
        reset_loop_state();
        select_rules(BUGHOUSE);
        use_xboard_mode(1);
        have_partner = 0;
        partner_name[0] = '\0';
        sitting = 0;
        go_count = 0;
        play_fast = 0;
        partner_dead = 0;
        partner_waits = 0;
        trades_ok = 1;
        holding_text[0] = '\0';
        reset_hand_values();
        check_partner_threats(1);
    }
    // Puts back what would otherwise leak into tests outside this fixture: changed piece values,
    // the reported hand and the two flags that alter when the engine moves.
    void TearDown() override {
        reset_hand_values();
        holding_text[0] = '\0';
        sitting = 0;
        play_fast = 0;
    }
};

// The fallback answer for a tell in which no known command is found.
const char* const UNKNOWN = "tellics ptell Sorry, but I don't understand that command.\n";

TEST_F(Partner, AnswersInBughouse) {
    struct Case {
        const char* line;
        const char* answer;
    };
    // An empty answer means that the tell is taken in silently. Several silent rows are texts that
    // the engine itself sends, such as "Flagging...", which answers "flag"; replying to them would
    // set two engines talking to each other. The near pair "flagging him" and "Flagging..." shows
    // the difference: the first is still a request.
    const Case cases[] = {
        {"ptell help",
         "tellics ptell Commands that I understand are : sit, go, fast, slow, abort, flag, "
         "+/++/+++/-/--/---{p,n,b,r,q,d,h,trades}, x, dead, formula, help.\n"},
        {"ptell sit", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
        {"ptell go", "tellics ptell Ok, I'm moving.\n"},
        {"ptell move now", "tellics ptell Ok, I'm moving.\n"},
        {"ptell fast", "tellics ptell Ok, I'm going FAST!\n"},
        {"ptell time is short", "tellics ptell Ok, I'm going FAST!\n"},
        {"ptell slow", "tellics ptell Ok, moving normally.\n"},
        {"ptell abort", "tellics ptell Requesting abort...\ntellics abort\n"},
        {"ptell flag him", "tellics ptell Flagging...\ntellics flag\n"},
        {"ptell x", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
        {"ptell p doesn't mate me anymore", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
        {"ptell never mind", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
        {"ptell =", "tellics ptell Ok, reverting to STANDARD piece values!\n"},
        // "ptell me" inside a tell starting with x is no revert.
        {"ptell x ptell me", UNKNOWN},
        {"ptell dead", ""},
        {"ptell sorry", ""},
        {"ptell ok, thanks", ""},
        {"ptell hi", "tellics ptell Greetings.\n"},
        {"ptell hello there", "tellics ptell Greetings.\n"},
        {"ptell what formula?",
         "tellics ptell Setting formula, if you are still interrupted, complain to my operator.\n"
         "tellics set f5 bughouse\n"},
        // What Kolvo tells when a sit runs out is a notice to another Kolvo.
        {"ptell I can't sit any longer: moving.", ""},
        {"ptell blah", UNKNOWN},
        // Bad input: nothing after the word, odd spacing, upper case (the
        // loop lower-cases), a tell longer than the line buffer keeps.
        {"ptell", UNKNOWN},
        {"ptell ", UNKNOWN},
        {"ptell    sit   ", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
        {"PTELL Sit", "tellics ptell Ok, I sit next move. Tell me when to go.\n"},
        {"ptell\tgo", "tellics ptell Ok, I'm moving.\n"},  // a tab in the blank's place
        {"ptell flagging him", "tellics ptell Flagging...\ntellics flag\n"},
        // What another Kolvo tells without asking anything is not answered.
        {"ptell Greetings.", ""},
        {"ptell Setting formula, if you are still interrupted, complain to my operator.", ""},
        {"ptell Commands that I understand are : sit, go, fast", ""},
        {"ptell For help on some commands that I understand, ptell me 'help'", ""},
        {"ptell Mate in 3, give him no more pieces.", ""},
        {"ptell You can trade freely.", ""},
        {"ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.", ""},
        {"ptell I'll have to sit...(lose piece that mates you)", ""},
        {"ptell Requesting abort...", ""},
        {"ptell Flagging...", ""},
    };
    for (const Case& c : cases) {
        // A row such as sit or dead changes global flags, so each one starts from the reset state.
        SetUp();
        EXPECT_EQ(run_line(c.line), c.answer) << c.line;
    }
    std::string longest = "ptell " + std::string(400, 'z');
    // The overlong tell must still get one ordinary answer, with no second one for the part that
    // was cut off.
    EXPECT_EQ(run_line(longest.c_str()), UNKNOWN);
}

TEST_F(Partner, OutsideBughouseOnlyHelpIsAnswered) {
    select_rules(NORMAL);
    EXPECT_EQ(run_line("ptell sit"), "tellics ptell Sorry, but I'm not playing a bughouse game.\n");
    EXPECT_EQ(sitting, 0);
    EXPECT_EQ(go_count, 0);
    EXPECT_EQ(run_line("ptell ++n"), "tellics ptell Sorry, but I'm not playing a bughouse game.\n");
    // The standard knight value; the tell was turned away before it could add anything. In
    // bughouse, ++n for a white engine would give 1210.
    EXPECT_EQ(hand_value[WKNIGHT], 210);
    EXPECT_EQ(run_line("ptell sorry, wrong board"), "");
    EXPECT_NE(run_line("ptell help").find("Commands that I understand"), std::string::npos);
}

// sit and go cancel each other, and fast and slow both end a sit too. A tell that the partner is
// dead ends the sit and turns on fast play, while a tell that he is waiting for a piece sets
// partner_waits and fast play.
TEST_F(Partner, SitGoFastAndTheSitTells) {
    run_line("ptell sit");
    EXPECT_EQ(sitting, 1);
    EXPECT_EQ(go_count, 0);
    run_line("ptell go");
    EXPECT_EQ(sitting, 0);
    // go leaves a count of 4, not just a flag; sit had left it at 0.
    EXPECT_EQ(go_count, 4);

    run_line("ptell sit");
    run_line("ptell fast");
    EXPECT_EQ(sitting, 0);
    EXPECT_EQ(play_fast, 1);
    run_line("ptell sit");
    run_line("ptell slow");
    EXPECT_EQ(sitting, 0);
    EXPECT_EQ(play_fast, 0);

    // Both wordings of "dead": the one people use and the one Kolvo sends.
    for (const char* tell : {"ptell i'll have to sit...(dead)",
                             "ptell I am forcedly mated (dead). Tell me 'go' to start moving into it."}) {
        // Clears partner_dead and play_fast between the two wordings, so the second cannot pass on
        // what the first one set.
        SetUp();
        sitting = 1;
        EXPECT_EQ(run_line(tell), "");
        EXPECT_EQ(partner_dead, 1) << tell;
        EXPECT_EQ(play_fast, 1);
        EXPECT_EQ(sitting, 0);
    }
    for (const char* tell : {"ptell i'll have to sit...(piece)",
                             "ptell I'll have to sit...(lose piece that mates you)"}) {
        SetUp();
        EXPECT_EQ(run_line(tell), "");
        EXPECT_EQ(partner_waits, 1) << tell;
        EXPECT_EQ(play_fast, 1);
    }
    // partner_waits is still 1 from the last pass of the loop above. With the other two set by
    // hand, a single x has to clear all three.
    sitting = 1;
    partner_dead = 1;
    run_line("ptell x");
    EXPECT_EQ(partner_dead, 0);
    EXPECT_EQ(partner_waits, 0);
    EXPECT_EQ(sitting, 0);
}

// How long a sit may last on a turn: a share of the clock and a reserve
// (less the increment) are kept, and the wait never reaches the flag.
TEST_F(Partner, SitWaitKeepsAReserve) {
    run_line("ptell sit");
    EXPECT_EQ(sit_reason, SIT_ASKED);
    struct Case {
        int clock, increment, overhead, reason, wait;
    };
    // Times are in hundredths of a second. The wait is the smaller of two limits: the clock less
    // the kept share, and the clock less the reserve and overhead. For {300, 0, 1, SIT_ASKED} they
    // are 150 and 300 - 200 - 1 = 99, so 99. With an increment of 100 the reserve falls to 100,
    // the second limit rises to 199, and 150 wins. A negative result becomes 0. The last row is
    // close to the top of a 32-bit int, where multiplying the clock first would overflow.
    const Case cases[] = {
        {3000, 0, 1, SIT_ASKED, 1500},   // half the clock kept
        {3000, 0, 1, SIT_LOSING, 2625},  // an eighth kept
        {300, 0, 1, SIT_ASKED, 99},      // two seconds and the overhead kept
        {300, 100, 1, SIT_ASKED, 150},   // the increment lowers the reserve...
        {300, 300, 1, SIT_LOSING, 199},  // ...to one second at least
        {150, 0, 1, SIT_LOSING, 0},      // no time to spare: no sit
        {0, 0, 1, SIT_ASKED, 0},
        {-50, 0, 1, SIT_ASKED, 0},
        {2000000000, 0, 0, SIT_ASKED, 1000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sit_wait_cs(c.clock, c.increment, c.overhead, c.reason), c.wait)
            << c.clock << " " << c.increment << " " << c.reason;
    // Checks the rules over a wide range instead of exact values. The step of 7 brings in odd
    // clocks, whose halves have to be rounded.
    for (int reason : {SIT_ASKED, SIT_LOSING})
        for (int clock = 0; clock <= 20000; clock += 7)
            for (int inc : {0, 50, 500})
                for (int overhead : {0, 1, 50}) {
                    const int wait = sit_wait_cs(clock, inc, overhead, reason);
                    ASSERT_GE(wait, 0);
                    if (wait > 0) {
                        // A sit that happens at all leaves at least one second plus the overhead
                        // on the clock.
                        ASSERT_GE(clock - wait, 100 + overhead) << clock << " " << inc;
                    }
                    if (reason == SIT_ASKED) {
                        // The extra 1 allows for the half being rounded either way.
                        ASSERT_LE(wait, clock / 2 + 1) << clock;
                    }
                }
}

TEST_F(Partner, GoodAndBadFormsSetHandValues) {
    // White values are positive and black ones negative. Good forms strengthen the engine's own
    // colour, so ++n adds 1000 to WKNIGHT (210 to 1210) and leaves BKNIGHT at -210.
    computer_side = WHITE;
    EXPECT_EQ(run_line("ptell ++n"),
              "tellics ptell Ok, Knight is VERY good (ptell me 'x' to play normal again)\n");
    EXPECT_EQ(hand_value[WKNIGHT], 1210);
    EXPECT_EQ(hand_value[BKNIGHT], -210);
    EXPECT_EQ(run_line("ptell +b"),
              "tellics ptell Ok, Bishop is good (ptell me 'x' to play normal again)\n");
    // A single + adds 150: the bishop goes from 230 to 380, and the queen moves along with it from
    // 450 to 600.
    EXPECT_EQ(hand_value[WBISHOP], 380);
    EXPECT_EQ(hand_value[WQUEEN], 600);
    EXPECT_EQ(run_line("ptell x"), "tellics ptell Ok, reverting to STANDARD piece values!\n");
    for (int p = 0; p < 13; p++) EXPECT_EQ(hand_value[p], hand_value_default[p]) << p;

    // Bad forms act on the opponent's colour, so for a black engine ---q raises WQUEEN by 50000,
    // from 450 to 50450.
    computer_side = BLACK;
    EXPECT_EQ(run_line("ptell ---q"),
              "tellics ptell Ok, Queen mates you (ptell me 'x' when it no longer mates you)\n");
    EXPECT_EQ(hand_value[WQUEEN], 50450);
    EXPECT_EQ(run_line("ptell --h"),
              "tellics ptell Ok, Heavy is VERY bad (ptell me 'x' when it is no longer bad)\n");
    EXPECT_EQ(hand_value[WROOK], 1250);
    // Counted from the standard value and not from the 50450 set just before: 450 + 1000. A later
    // piece tell thus replaces an earlier one for the same piece.
    EXPECT_EQ(hand_value[WQUEEN], 1450);
    EXPECT_EQ(run_line("ptell +++d"), "tellics ptell Ok, Diagonal mates\n");
    // +++ is good for the engine, so with black the changes go to the black pieces and are
    // negative: -100 - 50000 for the pawn. Diagonal covers pawn, bishop and queen.
    EXPECT_EQ(hand_value[BPAWN], -50100);
    EXPECT_EQ(hand_value[BBISHOP], -50230);
    EXPECT_EQ(hand_value[BQUEEN], -50450);
    run_line("ptell x");

    // Letters are found anywhere in the tell: "++ knights" also names h.
    computer_side = WHITE;
    EXPECT_EQ(run_line("ptell ++ knights"),
              "tellics ptell Ok, Knight is VERY good (ptell me 'x' to play normal again)\n"
              "tellics ptell Ok, Heavy is VERY good (ptell me 'x' to play normal again)\n");
    EXPECT_EQ(hand_value[WROOK], 1250);
}

TEST_F(Partner, TradeForms) {
    computer_side = WHITE;
    // The word trades itself contains r and d, so the piece forms for Rook and Diagonal run as
    // well. They have no wording for a single minus and leave their pieces at the standard values,
    // so of the trade change just the knight's 50 remains, -210 to -260.
    EXPECT_EQ(run_line("ptell -trades"),
              "tellics ptell Ok, trading is BAD\n"
              "tellics ptell Ok, Rook is...uh...what did you say?\n\n"
              "tellics ptell Ok, Diagonal is...uh...what did you say?\n\n");
    EXPECT_EQ(hand_value[BKNIGHT], -260);
    EXPECT_EQ(hand_value[BPAWN], -100);
    EXPECT_EQ(hand_value[BBISHOP], -230);
    EXPECT_EQ(hand_value[BROOK], -250);
    EXPECT_EQ(hand_value[BQUEEN], -450);
    // "You can trade freely." from the partner takes back what is left of it.
    run_line("ptell You can trade freely.");
    EXPECT_EQ(hand_value[BKNIGHT], -210);

    // The trade changes add up; a "+" without a piece letter is one too.
    run_line("ptell +");
    run_line("ptell +");
    // Unlike piece tells, trade tells build on the current value. Two of them add 2 x 25 to the
    // pawn, 2 x 50 to the knight and 2 x 100 to the queen.
    EXPECT_EQ(hand_value[WPAWN], 150);
    EXPECT_EQ(hand_value[WKNIGHT], 310);
    EXPECT_EQ(hand_value[WQUEEN], 650);
    run_line("ptell you can trade freely");  // lifts only the "trading is BAD" changes
    EXPECT_EQ(hand_value[WKNIGHT], 310);

    // Drops the values piled up above before the same forms are tried for black.
    SetUp();
    computer_side = BLACK;
    EXPECT_EQ(run_line("ptell +"), "tellics ptell Ok, trading is GOOD\n");
    EXPECT_EQ(hand_value[BPAWN], -125);
    EXPECT_EQ(hand_value[BQUEEN], -550);
    run_line("ptell -");
    // The bad form raises the opponent's values by its own amounts: 20 for the pawn, where the
    // good form uses 25, and 50 for the rook.
    EXPECT_EQ(hand_value[WPAWN], 120);
    EXPECT_EQ(hand_value[WROOK], 300);
}

TEST_F(Partner, PartnerHandshake) {
    const std::string greeting =
        "tellics ptell Hello! I am Kolvo and hope you enjoy playing with me.\n"
        "tellics ptell For help on some commands that I understand, ptell me 'help'\n"
        "tellics set f5 bughouse\n"
        "tellics unseek\n";
    // The name is the first word after partner, in small letters; the rest of the line is ignored.
    EXPECT_EQ(run_line("partner Alice and more"), greeting);
    EXPECT_EQ(have_partner, 1);
    EXPECT_STREQ(partner_name, "alice");
    EXPECT_EQ(run_line("partner bob"), "");  // a second partner while partnered
    EXPECT_STREQ(partner_name, "alice");
    // The bare word ends the partnership and sets the formula back to 1=1, which undoes the
    // bughouse formula set by the greeting.
    EXPECT_EQ(run_line("partner"), "tellics set f5 1=1\n");
    EXPECT_EQ(have_partner, 0);
    EXPECT_STREQ(partner_name, "");
    EXPECT_EQ(run_line("$partner   carol"), greeting);
    EXPECT_STREQ(partner_name, "carol");
    // Blanks and no name end the partnership like the bare word.
    EXPECT_EQ(run_line("partner    "), "tellics set f5 1=1\n");
    EXPECT_EQ(have_partner, 0);
    std::string huge = " " + std::string(300, 'n');
    // Called directly, without the input loop, to hand over the full 300 letters. The stored name
    // is cut to leave room for the closing zero.
    set_partner(huge.c_str());
    EXPECT_EQ(std::strlen(partner_name), static_cast<size_t>(PARTNER_NAME_SIZE - 1));
}

// Kolvo (black) has just moved; white could mate with a knight drop on f7.
const char* const SMOTHERED = "6rk/6pp/8/8/8/8/8/K7 w - - 0 1";
// The h-pawn stands on h6 here, so after a knight drop on f7 the king can step to h7. In SMOTHERED
// its own rook and pawns block each way out.
const char* const ESCAPE = "6rk/6p1/7p/8/8/8/8/K7 w - - 0 1";

// Loads a position with the engine as black and white to move, runs the threat check and returns
// what it printed. mate_threat is not cleared here, so calls in a row behave like successive moves
// of one game.
std::string report(const char* fen, const char* hands) {
    setup(BUGHOUSE, fen);
    computer_side = BLACK;
    // Has to come after setup, so that the reported hand applies to the position being tested.
    if (hands) parse_holding(hands);
    PositionSnapshot before = PositionSnapshot::take();
    testing::internal::CaptureStdout();
    check_partner_threats(0);
    std::string out = testing::internal::GetCapturedStdout();
    // The check tries drops on the global position, so it must have put everything back by the
    // time it returns.
    EXPECT_EQ(PositionSnapshot::take().diff(before), "") << fen;
    return out;
}

// mate_threat works as a small countdown. A reported mate sets it to 3, and the same mate found
// again prints nothing. Once the mate is gone, the threat is called off and the value falls to 2,
// then silently to 1 on the next check. A mate that returns is reported afresh.
TEST_F(Partner, ThreatReportedOnceCalledOffAndReportedAgain) {
    EXPECT_EQ(report(SMOTHERED, nullptr), "tellics ptell ---n\n");
    EXPECT_EQ(mate_threat[THREAT_KNIGHT], 3);
    EXPECT_EQ(report(SMOTHERED, nullptr), "");
    EXPECT_EQ(report(ESCAPE, nullptr), "tellics ptell n doesn't mate me anymore\n");
    EXPECT_EQ(mate_threat[THREAT_KNIGHT], 2);
    EXPECT_EQ(report(ESCAPE, nullptr), "");
    EXPECT_EQ(mate_threat[THREAT_KNIGHT], 1);
    EXPECT_EQ(report(SMOTHERED, nullptr), "tellics ptell ---n\n");
    // The argument 1 forgets the threats without printing a report.
    check_partner_threats(1);
    for (int k = 0; k < THREAT_KINDS; k++) EXPECT_EQ(mate_threat[k], 0);
}

TEST_F(Partner, ThreatUsesTheReportedHand) {
    // The pieces assumed for the opponent's partner are not in his hand.
    EXPECT_EQ(report(SMOTHERED, "holding [] []"), "tellics ptell ---n\n");
    EXPECT_EQ(holding[0][WKNIGHT], 1);  // the assumption is back in place
    // Without this the next report would be silent merely because the threat had been told
    // already, and the case would prove nothing.
    check_partner_threats(1);
    // He holds a knight already: that mate is told to nobody.
    EXPECT_EQ(report(SMOTHERED, "holding [N] []"), "");
    EXPECT_EQ(mate_threat[THREAT_KNIGHT], 0);
}

// The partner's waiting tell had switched on fast play. When the threat goes away, the engine
// calls it off, sends x and go so that the partner moves again, and returns to normal speed.
TEST_F(Partner, ThreatGoneReleasesAWaitingPartner) {
    report(SMOTHERED, nullptr);
    run_line("ptell i'll have to sit...(piece)");
    EXPECT_EQ(play_fast, 1);
    EXPECT_EQ(report(ESCAPE, nullptr),
              "tellics ptell n doesn't mate me anymore\ntellics ptell x\ntellics ptell go\n");
    EXPECT_EQ(partner_waits, 0);
    EXPECT_EQ(play_fast, 0);
}

// The lines before new disturb the flags, the hand values and a remembered threat; new has to
// clear them for the next game. The partnership outlasts a single game, so have_partner stays 1.
TEST_F(Partner, NewResetsThePartnerStateButNotThePartnership) {
    run_line("partner dave");
    run_line("ptell sit");
    run_line("ptell dead");
    run_line("ptell ---q");
    report(SMOTHERED, nullptr);
    run_line("new");
    EXPECT_EQ(sitting, 0);
    EXPECT_EQ(play_fast, 0);
    EXPECT_EQ(partner_dead, 0);
    EXPECT_EQ(go_count, 0);
    EXPECT_EQ(trades_ok, 1);
    EXPECT_EQ(mate_threat[THREAT_KNIGHT], 0);
    for (int p = 0; p < 13; p++) EXPECT_EQ(hand_value[p], hand_value_default[p]) << p;
    EXPECT_EQ(have_partner, 1);
}

}  // namespace
