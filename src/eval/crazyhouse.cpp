/*
 * Evaluates a position for rule sets with pieces in hand; positive scores favour White. score_with
 * adds up material, square tables, closeness to the enemy king, king shelter and attack patterns,
 * a king-zone term and the material in hand. It reads zh_tropism_map and king_zone_penalty, which
 * init_zh_tables derives, so that function must run again after rc_loaded, an rc_ table or
 * zh_scale changes. zh_score picks between two instantiations of the same code, and zh_eval wraps
 * it in cached_eval.
 */
#include "eval/crazyhouse.h"

#include <cstring>

#include "position/attacks.h"
#include "position/holdings.h"
#include "position/variants.h"

int zh_hand_scaling;
int zh_king_patterns;
int zh_king_zone;
float zh_scale;
int rc_loaded = 0;

// Columns 0 to 6 stand for distances 1 to 7; init_zh_tables moves them up by one.
int rc_zh_tropism[5][7];
int rc_king_zone_penalty[15][9];

int zh_tropism[5][9];
uint8_t zh_tropism_map[5][BOARD_SIZE][BOARD_SIZE];
int king_zone_penalty[15][9];

namespace {

// Board squares by index alone, so that the tables can be built before
// any other start-up code has run.
bool on_board(int s) {
    // The board is 12 squares wide with a border two deep, so index 26 (row 2, column 2) is the
    // first playing square.
    const int row = s / 12, col = s % 12;
    return row >= 2 && row <= 9 && col >= 2 && col <= 9;
}

// Distance in king steps, the larger of the row and column differences: 26 to 63 is 3 rows and 1
// column, so 3.
int square_dist(int a, int b) {
    const int dr = iabs(a / 12 - b / 12), df = iabs(a % 12 - b % 12);
    return dr > df ? dr : df;
}

void load_builtin_tables() {
    for (int k = 0; k < 5; k++) {
        // Distance 0 would put a piece on the king's own square, and 8 does not occur on the
        // board, so these two columns are only filler.
        zh_tropism[k][0] = zh_tropism[k][8] = 9999;
        for (int d = 1; d <= 7; d++) zh_tropism[k][d] = ZH_TROPISM_DEFAULT[k][d - 1];
    }
    std::memcpy(king_zone_penalty, KING_ZONE_DEFAULT, sizeof king_zone_penalty);
}

// The built-in tables are usable even before the configuration is read.
const bool builtin_ready = (load_builtin_tables(), init_zh_tables(), true);

// Hand-dependent square-table scaling: v >> shift.
inline int scaled(int v, int shift) { return v >> shift; }

}  // namespace

void init_zh_tables() {
    if (rc_loaded) {
        // Scaled from the rc_ tables, not in place, so repeated calls do not compound zh_scale.
        // Fractions are cut off: 7 at a scale of 1.5 becomes 10.
        for (int h = 0; h < 15; h++)
            for (int a = 0; a < 9; a++)
                king_zone_penalty[h][a] = static_cast<int>(static_cast<double>(rc_king_zone_penalty[h][a]) * zh_scale);
        // The file lists bishop before knight.
        const int kind_of_row[5] = {ZH_PAWN, ZH_BISHOP, ZH_KNIGHT, ZH_ROOK, ZH_QUEEN};
        for (int row = 0; row < 5; row++)
            for (int d = 1; d <= 7; d++)
                zh_tropism[kind_of_row[row]][d] =
                    static_cast<int>(static_cast<double>(rc_zh_tropism[row][d - 1]) * zh_scale);
    }
    std::memset(zh_tropism_map, 0, sizeof zh_tropism_map);
    for (int a = 0; a < BOARD_SIZE; a++) {
        if (!on_board(a)) continue;
        for (int b = 0; b < BOARD_SIZE; b++) {
            if (!on_board(b)) continue;
            const int d = square_dist(a, b);
            // Only the low byte is kept, so values must lie in 0..255 to arrive unchanged.
            for (int k = 0; k < 5; k++) zh_tropism_map[k][a][b] = static_cast<uint8_t>(zh_tropism[k][d] & 0xff);
        }
    }
}

namespace {

// The switches as the configuration set them.
struct ZhSwitchesAsSet {
    static bool hand_scaling() { return zh_hand_scaling; }
    static bool king_patterns() { return zh_king_patterns; }
    static bool king_zone() { return zh_king_zone; }
};

// The switches at their defaults, as constants: the usual evaluation is
// compiled without their tests and with the registers they would hold.
struct ZhDefaultSwitches {
    static constexpr bool hand_scaling() { return DEFAULT_ZH_HAND_SCALING; }
    static constexpr bool king_patterns() { return DEFAULT_ZH_KING_PATTERNS; }
    static constexpr bool king_zone() { return DEFAULT_ZH_KING_ZONE; }
};

// Flattened: the attack tests it makes are its main cost, so they are inlined
template <class Switches>
__attribute__((flatten)) int score_with() {
    int ws = 0, bs = 0;
    if (Switches::hand_scaling()) {
        // At most one of ws and bs becomes nonzero. A small hand shrinks that side's positional
        // terms: without a partner board, 150 in hand gives shift 2 (a quarter), 500 gives shift 1
        // (half) and 700 or more leaves them whole. With a partner board the shift never exceeds
        // 1.
        if (white_to_move != computer_side) {
            if (white_hand_material <= 200 && !rules().partner_board)
                ws = 2;
            else if (white_hand_material < 700)
                ws = 1;
        } else {
            // Black's hand material is kept as a negative number.
            const int held = -black_hand_material;
            if (held <= 200 && !rules().partner_board)
                bs = 2;
            else if (held < 700)
                bs = 1;
        }
    }

    int score = 0;
    const int wk = wking_loc, bk = bking_loc;
    walk_pieces([&](int s, int p) {
        switch (p) {
            case WPAWN: score += 100 + scaled(ZH_WPAWN_PST[s], ws) + zh_tropism_map[ZH_PAWN][s][bk]; break;
            // The minus covers the whole sum, so Black's tables are also written with good squares
            // positive.
            case BPAWN: score -= 100 + scaled(ZH_BPAWN_PST[s], bs) + zh_tropism_map[ZH_PAWN][s][wk]; break;
            case WKNIGHT: score += 210 + scaled(ZH_WKNIGHT_PST[s], ws) + zh_tropism_map[ZH_KNIGHT][s][bk]; break;
            case BKNIGHT: score -= 210 + scaled(ZH_BKNIGHT_PST[s], bs) + zh_tropism_map[ZH_KNIGHT][s][wk]; break;
            // Both colours read the same bishop table at the same index, without mirroring.
            case WBISHOP: score += 230 + scaled(ZH_BISHOP_PST[s], ws) + zh_tropism_map[ZH_BISHOP][s][bk]; break;
            case BBISHOP: score -= 230 + scaled(ZH_BISHOP_PST[s], bs) + zh_tropism_map[ZH_BISHOP][s][wk]; break;
            case WROOK: score += 250 + scaled(ZH_WROOK_PST[s], ws) + zh_tropism_map[ZH_ROOK][s][bk]; break;
            case BROOK: score -= 250 + scaled(ZH_BROOK_PST[s], bs) + zh_tropism_map[ZH_ROOK][s][wk]; break;
            case WQUEEN: score += 450 + scaled(ZH_WQUEEN_PST[s], ws) + zh_tropism_map[ZH_QUEEN][s][bk]; break;
            case BQUEEN: score -= 450 + scaled(ZH_BQUEEN_PST[s], bs) + zh_tropism_map[ZH_QUEEN][s][wk]; break;
            default: break;
        }
    });

    // Each king's table is scaled by the opponent's shift.
    score += scaled(ZH_WKING_PST[wk], bs) - scaled(ZH_BKING_PST[bk], ws);

    if (white_castled == 0 && moved[E1]) score -= 30;
    if (black_castled == 0 && moved[E8]) score += 30;

    // Anything on d3, of either colour, counts as blocking the unmoved d-pawn.
    if (!moved[D2] && board[D3] != EMPTY) score -= 15;
    if (!moved[E2] && board[E3] != EMPTY) score -= 15;
    if (!moved[D7] && board[D6] != EMPTY) score += 15;
    if (!moved[E7] && board[E6] != EMPTY) score += 15;

    if (Switches::king_patterns()) {
        // Pawn shelter.
        if (wk != E1 && wk != D1) {
            // Adding 12 goes one rank up the board, so these are the three squares ahead of the
            // king. On an edge file one of them is border and counts as a missing pawn.
            if (board[wk + 11] != WPAWN) score -= 24;
            if (board[wk + 12] != WPAWN) score -= 35;
            if (board[wk + 13] != WPAWN) score -= 24;
            if (white_castled) {
                // Once castled, a pawn one step further on refunds part of the loss: with the king
                // on g1, a pawn on g3 instead of g2 costs 35 - 15 = 20.
                if (board[wk + 23] == WPAWN) score += 11;
                if (board[wk + 24] == WPAWN) score += 15;
                if (board[wk + 25] == WPAWN) score += 11;
            }
        }
        if (bk != E8 && bk != D8) {
            if (board[bk - 13] != BPAWN) score += 24;
            if (board[bk - 12] != BPAWN) score += 35;
            if (board[bk - 11] != BPAWN) score += 24;
            if (black_castled) {
                if (board[bk - 25] == BPAWN) score -= 11;
                if (board[bk - 24] == BPAWN) score -= 15;
                if (board[bk - 23] == BPAWN) score -= 11;
            }
        }

        // Development.
        if (moved[E2]) {
            // The other bonuses count only once the e-pawn has moved; together they reach 100.
            score += 30;
            if (moved[D2]) score += 25;
            if (moved[G1]) score += 20;
            if (moved[B1]) score += 15;
            if (moved[C1]) score += 10;
        }
        if (moved[E7]) {
            score -= 30;
            if (moved[D7]) score -= 25;
            if (moved[G8]) score -= 20;
            if (moved[B8]) score -= 15;
            if (moved[C8]) score -= 10;
        }

        // Long diagonal.
        if (board[G2] != WPAWN && (board[F3] == BPAWN || board[E4] == BPAWN)) score -= 30;
        if (board[G7] != BPAWN && (board[F6] == WPAWN || board[E5] == WPAWN)) score += 30;

        // Blocker in front of the king.
        const int wf = wk + 12, bf = bk - 12;
        if (board[wf] == BPAWN || board[wf] == BBISHOP) {
            score -= 35;
            // An attacked blocker square weighs far more than the blocker itself. The term is
            // Black's gain, so Black's shift applies: 150, 75 or 37.
            if (is_attacked(wf, BLACK)) score -= scaled(150, bs);
        }
        if (board[bf] == WPAWN || board[bf] == WBISHOP) {
            score += 35;
            if (is_attacked(bf, WHITE)) score += scaled(150, ws);
        }

        // e3 and e6.
        const int e3 = board[E3], e6 = board[E6];
        // Nothing here counts unless Black attacks e3. Pawns on both f2 and e3 then give White 10
        // + 20.
        if ((board[F2] == WPAWN || e3 == WPAWN || e3 == BPAWN) && is_attacked(E3, BLACK)) {
            if (board[F2] == WPAWN) score += 10;
            if (e3 == WPAWN)
                score += 20;
            else if (e3 == BPAWN)
                score -= 15;
        }
        if ((board[F7] == BPAWN || e6 == BPAWN || e6 == WPAWN) && is_attacked(E6, WHITE)) {
            if (board[F7] == BPAWN) score -= 10;
            if (e6 == BPAWN)
                score -= 20;
            else if (e6 == WPAWN)
                score += 15;
        }

        // Check: only one side counts.
        if (is_attacked(bk, WHITE))
            score += scaled(50, ws);
        else if (is_attacked(wk, BLACK))
            score -= scaled(50, bs);

        // Knight on g2 / g7.
        if (board[G2] == BKNIGHT) {
            score -= 20;
            // With this support, and a rook on g1 and bishop on f1 hemming White in, the total is
            // -20 - 40 + 10 + 10 = -40.
            if (is_attacked(G2, BLACK)) score -= 40;
            if (board[G1] == WROOK) score += 10;
            if (board[F1] == WBISHOP) score += 10;
        }
        if (board[G7] == WKNIGHT) {
            score += 20;
            if (is_attacked(G7, WHITE)) score += 40;
            if (board[G8] == BROOK) score -= 10;
            if (board[F8] == BBISHOP) score -= 10;
        }

        // Bishop on h3 / h6.
        if (board[H3] == BBISHOP && board[G2] != WPAWN) {
            score -= 20;
            if (board[G2] == BKNIGHT) {
                score -= 40;
                // The three steps add up to 140, on top of what the knight on g2 already cost
                // above.
                if (wk == F1 || wk == G1 || wk == H1) score -= 80;
            }
        }
        if (board[H6] == WBISHOP && board[G7] != BPAWN) {
            score += 20;
            if (board[G7] == WKNIGHT) {
                score += 40;
                if (bk == F8 || bk == G8 || bk == H8) score += 80;
            }
        }
    }

    if (Switches::king_zone()) {
        int aw = 0, ab = 0;
        for (int d : KING_OFFSETS) {
            // Border squares are skipped, and attacks by the enemy king do not count. The tally
            // becomes a column of king_zone_penalty, which has room for 0 to 8.
            if (board[wk + d] != FRAME && is_attacked_by_non_king(wk + d, BLACK)) aw++;
            if (board[bk + d] != FRAME && is_attacked_by_non_king(bk + d, WHITE)) ab++;
        }
        int hb = -black_hand_material / 100, hw = white_hand_material / 100;
        // Keeps the row within the table's 15: 1650 in hand gives 16, cut to 14.
        hb = hb < 0 ? 0 : hb > 14 ? 14 : hb;
        hw = hw < 0 ? 0 : hw > 14 ? 14 : hw;
        // Each attacker's hand is paired with the attacked squares around the other king, so the
        // danger grows with what can still be dropped.
        score += king_zone_penalty[hw][ab] - king_zone_penalty[hb][aw];
    }

    // Black's part is already negative, so adding it subtracts.
    score += white_hand_material + black_hand_material;
    return score;
}

}  // namespace

int zh_score() {
    // Both instantiations give the same score for the same switches. A new switch must go into
    // both structs and into this test, or the constant version would ignore its setting.
    if (zh_hand_scaling == DEFAULT_ZH_HAND_SCALING && zh_king_patterns == DEFAULT_ZH_KING_PATTERNS &&
        zh_king_zone == DEFAULT_ZH_KING_ZONE)
        return score_with<ZhDefaultSwitches>();
    return score_with<ZhSwitchesAsSet>();
}

int zh_eval() { return cached_eval<zh_score>(); }
