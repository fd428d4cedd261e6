/*
 * Prints whose turn it is, the move number and whether the king is in check, and stops there
 * unless the rules have drops. With drops it adds a line for each hand, taken from holding or, in
 * bughouse, counted from holding_text.
 */
#include "interface/console.h"

#include <cstring>

#include "interface/game.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/variants.h"

void print_game_state(FILE* out) {
    const int black_now = white_to_move ? 0 : 1;
    // With an odd game_ply the side now to move did not begin the record. At game_ply 3 with Black
    // to move, White began, so this is move 3 / 2 + 1 = 2.
    const int black_started = black_now ^ (game_ply & 1);
    std::fprintf(out, "%s to move, move %d%s.\n", white_to_move ? "White" : "Black",
                 (game_ply + black_started) / 2 + 1, in_check() ? ", in check" : "");
    if (!rules().drops) return;
    static const int ORDER[] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN};
    static const char LETTER[] = "QRBNP";
    int counts[2][5];
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 5; k++) counts[side][k] = holding[side][ORDER[k] + side];
    // In bughouse the search adds pieces the partner's game may bring to the
    // opponent's hand; the interface's last "holding" text has the real hands.
    if (rules().partner_board && holding_text[0]) {
        std::memset(counts, 0, sizeof counts);
        const char* p = holding_text;
        for (int side = 0; side < 2; side++) {
            // White's bracket comes first, then Black's; a missing one leaves that hand at zero.
            p = std::strchr(p, '[');
            if (!p) break;
            for (p++; *p && *p != ']'; p++) {
                const char* k = std::strchr(LETTER, *p >= 'a' ? *p - 'a' + 'A' : *p);
                if (k && *k) counts[side][k - LETTER]++;
            }
        }
    }
    for (int side = 0; side < 2; side++) {
        // Two characters per piece, plus room for the terminator.
        char text[2 * 5 * MAX_HELD + 2] = "";
        size_t len = 0;
        for (int k = 0; k < 5; k++)
            for (int n = 0; n < counts[side][k] && n < MAX_HELD; n++)
                len += std::snprintf(text + len, sizeof text - len, " %c", LETTER[k]);
        std::fprintf(out, "%s in hand:%s\n", side ? "Black" : "White", len ? text : " -");
    }
}
