/*
 * Searches for a forced win by growing a tree of positions in repeated steps: walk down to the
 * most-proving leaf while making its moves, give it children, then climb back, recomputing numbers
 * and taking the moves back. Nodes hold a move but no position, so the board, ply and side to move
 * must stand at a node whenever its numbers are computed. The entry searches share one pool and
 * set ply and pn_root_black before the first evaluation. Their answers stay behind in globals such
 * as pn_move and pn_forced_win after the tree is freed.
 */
#include "proof/pn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/learn.h"
#include "eval/eval.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/rules.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "search/output.h"
#include "search/report.h"
#include "search/search.h"
#include "search/timecontrol.h"
#include "search/tt.h"
#include "stb/build.h"
#include "stb/stb.h"

Move pn_move;
int pn_forced_win;
int pn_refuted;
int pn_time_budget;
int win_announced;
int pn_max_nodes;

int pn_nodes, pn_moves, pn_iters, pn_max_ply, pn_forwards;
unsigned char* pn_pool;
size_t pn_pool_size, pn_pool_used, pn_pool_peak;

namespace {

PNNode* pn_root;
size_t pn_pool_limit;

// Nodes at this ply are not expanded: the per-ply undo records and the key
// history end shortly after it.
constexpr int PN_PLY_LIMIT = MAX_PLY - 4;
// Leaves deeper than this are drawish, like repetitions.
constexpr int PN_DRAWISH_PLY = 200;

// Estimates of unknown leaves grow by one for every this many plies.
constexpr int PN_DEPTH_STEP_SUICIDE = 150;
constexpr int PN_DEPTH_STEP_LOSERS_ENDGAME = 30, PN_DEPTH_STEP_LOSERS = 80;
constexpr int PN_DEPTH_STEP_OTHER = 50;

int depth_divisor() {
    if (variant == SUICIDE) return PN_DEPTH_STEP_SUICIDE;
    if (variant == LOSERS) return phase == ENDGAME ? PN_DEPTH_STEP_LOSERS_ENDGAME : PN_DEPTH_STEP_LOSERS;
    return PN_DEPTH_STEP_OTHER;
}

// The searches that run to a verdict read the clock every this many steps
// (a power of two).
constexpr int PN_CLOCK_STEPS = 32;
// During play, of every 100 nodes' worth of steps this many go to the best
// root move (primary steps) and the rest to the least explored one.
constexpr int PN_PRIMARY_PERCENT = 66;
// Nodes counted when no root move is left for a secondary step, so that
// the search goes back to primary steps.
constexpr int PN_IDLE_NODES = 30;
// The best-move index and depth a proved loss is learned with.
constexpr int PN_LEARN_BEST = 255, PN_LEARN_DEPTH = 200;

inline PNNode* node_at(uint32_t ref) {
    return ref == PN_ROOT_REF ? pn_root : reinterpret_cast<PNNode*>(pn_pool + ref);
}

// Meaningful only for an expanded node: before that, children is 0, which is also the offset of
// the first block in the pool.
inline uint32_t* child_refs(const PNNode* n) { return reinterpret_cast<uint32_t*>(pn_pool + n->children); }

inline PNNode* child_at(const PNNode* n, int k) { return node_at(child_refs(n)[k]); }

inline uint32_t offset_in_pool(const void* p) {
    return static_cast<uint32_t>(static_cast<const unsigned char*>(p) - pn_pool);
}

// OR nodes have the attacker to move.
inline int is_or_node() { return (white_to_move == 0) == (pn_root_black != 0); }

inline int attacker_is_white() { return pn_root_black == 0; }

// The value for a win of the side to move (won = 1) or of its opponent.
inline PNValue side_to_move_wins(int won) { return won == is_or_node() ? PN_TRUE : PN_FALSE; }

// The verdict is the attacker's: with Black attacking, won = 0 (Black wins) equals
// attacker_is_white() = 0 and gives PN_TRUE.
inline PNValue white_wins(int won) { return won == attacker_is_white() ? PN_TRUE : PN_FALSE; }

inline int is_solved(int32_t proof, int32_t disproof) {
    return proof == 0 || disproof == 0 || proof == PN_INF || disproof == PN_INF;
}

// The root has ply 1, so it lands on slot game_ply, the slot record_root_key() fills, and each ply
// below takes the next one. Keys past the end of the table are dropped.
inline void record_key() {
    const int i = game_ply + ply - 1;
    if (i >= 0 && i < HASH_HISTORY_SIZE) hash_history[i] = hash;
}

inline void record_root_key() { hash_history[game_ply < HASH_HISTORY_SIZE ? game_ply : HASH_HISTORY_SIZE - 1] = hash; }

inline void make_node_move(PNNode* n) { make_move(&n->move, 0); }
inline void take_back_node_move(PNNode* n) { unmake_move(&n->move, 0); }

// Without a royal king each generated move counts as legal, so the list is not played out.
// Otherwise legality is known only after the move is made, and each move is taken back before the
// next.
int count_legal(Move* list, int count, int checked) {
    if (!rules().royal_king) return count;
    int legal = 0;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        legal += check_legal(list, i, checked) ? 1 : 0;
        unmake_move(list, i);
    }
    return legal;
}

// Pieces of each colour; with stop_early the walk ends once both are nonzero.
void count_pieces(int* white, int* black, int kings_count, int stop_early) {
    *white = *black = 0;
    for (int n = 1; n < PIECE_SLOTS; n++) {
        const int s = pieces[n];
        if (!s) continue;
        const int p = board[s];
        if (!kings_count && (p == WKING || p == BKING)) continue;
        if (is_white_piece(p)) *white += 1;
        else if (is_black_piece(p)) *black += 1;
        // After an early stop the counts are only good for a test against zero, since the
        // remaining slots were not visited.
        if (stop_early && *white && *black) return;
    }
}

// Value of a position whose side to move has no legal move (the rule set's
// outcome: in suicide by piece count, a draw when equal).
PNValue no_move_value() {
    const int outcome = no_move_outcome();
    if (outcome == 0) return PN_DRAW;
    return side_to_move_wins(outcome > 0 ? 1 : 0);
}

// Blocks are handed out in sequence and not freed singly; pn_expand gives back its latest ones by
// resetting pn_pool_used. The sizes requested, 4 bytes per reference and 44 per node, keep the
// blocks aligned for both.
void* take_from_pool(size_t bytes) {
    if (pn_pool_used + bytes > pn_pool_size) return nullptr;
    void* p = pn_pool + pn_pool_used;
    pn_pool_used += bytes;
    if (pn_pool_used > pn_pool_peak) pn_pool_peak = pn_pool_used;
    return p;
}

// State a proof-number search changes on its way and gives back at the end.
struct SavedState {
    int ply, captures, pn_root_black;
};

SavedState save_state() { return {ply, captures, pn_root_black}; }

// Only these variables come back. Moves made on the board must be taken back by the caller.
void restore_state(const SavedState& s) {
    ply = s.ply;
    captures = s.captures;
    pn_root_black = s.pn_root_black;
}

// One step below from (the root or a root child whose move is made):
// select, expand, update up to the root. 0 when the leaf could not grow.
int step_from(PNNode* from) {
    // pn_update runs even when the leaf did not grow, because it also takes back the moves
    // pn_select made. It climbs past from to the tree's root, so a move the caller made to reach
    // from is taken back too.
    PNNode* leaf = pn_select(from);
    const int grew = pn_expand(leaf);
    pn_update(leaf);
    return grew;
}

// Child of an OR node on the most-proving path (AND: by the disproof).
PNNode* most_proving_child(const PNNode* n, int or_node) {
    // The parent's number is the least among its children (see pn_set_numbers), so a match is
    // expected, and the first child wins ties.
    for (int k = 0; k < n->num_children; k++) {
        PNNode* c = child_at(n, k);
        if (or_node ? c->proof == n->proof : c->disproof == n->disproof) return c;
    }
    return child_at(n, 0);
}

// The play search runs while less than its budget has passed; the others stop
// once more than it has.
int time_remains(TimeStamp start) { return elapsed_cs(read_clock(), start) < pn_time_budget; }
int time_is_up(TimeStamp start) { return elapsed_cs(read_clock(), start) > pn_time_budget; }

// An estimate from the node counter, which includes illegal moves and leaves out the child
// references; pn_pool_used holds the real figure.
double mem_megabytes() { return static_cast<double>(pn_nodes) * sizeof(PNNode) / 1048576; }

// The child with the largest disproof / proof ratio (a later one must be larger).
const PNNode* best_ratio_child(const PNNode* n) {
    const PNNode* best = nullptr;
    double ratio = -1;
    for (int k = 0; k < n->num_children; k++) {
        const PNNode* c = child_at(n, k);
        // Skipping proved children avoids a division by zero. A disproved child has ratio 0, which
        // still beats the initial -1, so the result is null only when no unproved child exists.
        if (c->proof == 0) continue;
        const double r = static_cast<double>(c->disproof) / c->proof;
        if (r > ratio) ratio = r, best = c;
    }
    return best;
}

void print_proved_line() {
    std::printf("This position is WON.\n");
    std::printf("PV: ");
    PNNode* line[MAX_PLY];
    int made = 0;
    PNNode* n = pn_root;
    ply = 1;
    // In a proved tree this follows a child with proof 0 at OR nodes and the first reply at AND
    // nodes, where each child is proved. The line is a winning one, not necessarily the shortest.
    while (n->expanded && made < MAX_PLY) {
        PNNode* c = most_proving_child(n, is_or_node());
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, c->move);
        std::printf("%s ", text);
        make_node_move(c);
        line[made++] = c;
        pn_forced_win = 1;
        n = c;
    }
    // Read before the moves are taken back, since that lowers ply again. A win by the first move
    // ends at ply 2 and gives 2 / 2 = 1; one of three plies ends at 4 and gives 2.
    const int end_ply = ply;
    while (made > 0) take_back_node_move(line[--made]);
    if (!win_announced && program_attached && post_thinking) {
        win_announced = 1;
        std::printf("\n");
        report_chat(CHAT_KIBITZ, "Forced win in %d moves.", end_ply / 2);
    }
    // Still at ply 1 means no move was needed: the root itself is already won for the attacker, so
    // the game result is reported.
    if (end_ply == 1) {
        std::printf("\n");
        if (attacker_is_white()) {
            reporter->result("1-0 {White mates}");
            game_result = RESULT_WHITE_MATES;
        } else {
            reporter->result("0-1 {Black mates}");
            game_result = RESULT_BLACK_MATES;
        }
    }
    std::printf("\n");
}

// A suicide root that the endgame tables decide, with a move to play: its
// table value for the side to move, and in best the move the tables rank
// first (no move when no table values the moves). 0 when the tables leave
// the root to the search (no entry, a draw) or it has no move on the board.
int table_decided_root(Move* best) {
    if (!stb_rules_apply() || num_pieces > 3 || !stb_loaded) return 0;
    const int value = stb_probe(white_to_move);
    if (value == STB_UNKNOWN || value == 0) return 0;
    Move list[MAX_MOVES];
    const int count = gen_rule_moves(list, 0);
    int best_value = STB_UNKNOWN;
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        const int v = stb_move_value();
        unmake_move(list, i);
        // Ties keep the earlier move, and moves without a table entry are passed over.
        if (v != STB_UNKNOWN && v > best_value) {
            best_value = v;
            *best = list[i];
        }
    }
    return count > 0 ? value : 0;
}

// Table values count moves: 126, 124, ... win by the next move, one move
// later, ...; -127, -125, ... lose in the same way.
int table_distance(int value) { return value > 0 ? (128 - value) / 2 : (value + 129) / 2; }

// The verdict of a table-decided root: the game goes on, so no result is
// claimed; a win is announced as a proved one is.
void print_table_verdict(int value, const Move& best) {
    const int moves = table_distance(value);
    char text[MOVE_TEXT_SIZE] = "";
    if (best.from || best.target) move_to_coord(text, best);
    std::printf("This position is %s.\n", value > 0 ? "WON" : "LOST");
    std::printf("PV: %s%s\n", text, text[0] ? " " : "");
    std::printf("Endgame tables: %s in %d move%s.\n", value > 0 ? "won" : "lost", moves, moves == 1 ? "" : "s");
    pn_move = best;
    // A lost root still leaves its table move in pn_move, but sets no forced win and announces
    // nothing.
    if (value < 0) return;
    pn_forced_win = 1;
    if (!win_announced && program_attached && post_thinking) {
        win_announced = 1;
        report_chat(CHAT_KIBITZ, "Forced win in %d moves.", moves);
    }
}

}  // namespace

PNNode* pn_begin() {
    pn_end();
    pn_root = static_cast<PNNode*>(std::malloc(sizeof(PNNode)));
    const size_t bytes = static_cast<size_t>(pn_max_nodes > 0 ? pn_max_nodes : 0) * sizeof(PNNode);
    pn_pool = bytes ? static_cast<unsigned char*>(std::malloc(bytes)) : nullptr;
    // A pn_max_nodes of zero or less leaves the pool null and ends here like a failed allocation,
    // with whatever was obtained released.
    if (!pn_root || !pn_pool) {
        pn_end();
        return nullptr;
    }
    pn_pool_size = bytes;
    pn_pool_used = 0;
    pn_pool_peak = 0;
    // With 20000 nodes the pool has 880000 bytes, exactly twice the margin, so growth stops at
    // 440000. A smaller pool reserves one largest expansion, and one that cannot hold even that
    // gets limit 0, which makes pn_pool_room() false from the start.
    if (bytes >= 2 * PN_POOL_MARGIN) pn_pool_limit = bytes - PN_POOL_MARGIN;
    else pn_pool_limit = bytes > PN_EXPANSION_BYTES ? bytes - PN_EXPANSION_BYTES : 0;
    std::memset(pn_root, 0, sizeof(PNNode));
    pn_root->value = PN_UNKNOWN;
    pn_root->proof = pn_root->disproof = 1;
    pn_root->children = 0;
    pn_root->parent = PN_NO_NODE;
    return pn_root;
}

// Freeing null pointers is harmless, so this may run twice or before any search. Every node
// pointer dies here: copy moves and numbers out first. pn_pool_peak keeps its value for later
// reading.
void pn_end() {
    std::free(pn_root);
    std::free(pn_pool);
    pn_root = nullptr;
    pn_pool = nullptr;
    pn_pool_size = pn_pool_used = pn_pool_limit = 0;
}

// Checked between steps against the lowered limit; a single expansion may reach into the reserve,
// where pn_expand checks against the real end.
int pn_pool_room() { return pn_pool_used < pn_pool_limit; }

// Values are from the attacker's side, not the mover's. Having no move without being in check is
// not detected here; pn_expand finds that when it tries to create children.
void pn_evaluate(PNNode* n) {
    n->evaluated = 1;
    Move list[MAX_MOVES];
    if (rules().no_pieces_wins) {
        if (stb_rules_apply() && num_pieces <= 3 && stb_loaded) {
            const int r = stb_probe(white_to_move);
            if (r != STB_UNKNOWN) {
                // A table draw stays PN_UNKNOWN, which leaves the node open to expansion; PN_DRAW
                // would close it.
                n->value = r == 0 ? PN_UNKNOWN : side_to_move_wins(r > 0 ? 1 : 0);
                return;
            }
        }
        int white, black;
        count_pieces(&white, &black, 1, 1);
        if (!white) n->value = white_wins(1);
        else if (!black) n->value = white_wins(0);
        else n->value = PN_UNKNOWN;
        return;
    }
    if (rules().bare_king_wins) {
        int white, black;
        // Kings are left out of the count, so a side reduced to its king has zero pieces and wins.
        count_pieces(&white, &black, 0, 1);
        if (!white) {
            n->value = white_wins(1);
            return;
        }
        if (!black) {
            n->value = white_wins(0);
            return;
        }
        if (!in_check()) {
            n->value = PN_UNKNOWN;
            return;
        }
        // The pass with captures set comes first, and the full generation follows only if it found
        // no legal move. One legal move from either pass rules out mate. The flag is cleared in
        // between, which is why the searches save and restore it.
        captures = 1;
        gen_moves(list);
        int found = any_legal_move(list, num_moves, 1);
        captures = 0;
        if (!found) {
            gen_moves(list);
            found = any_legal_move(list, num_moves, 1);
        }
        // Being checkmated wins in losers.
        n->value = found ? PN_UNKNOWN : side_to_move_wins(1);
        return;
    }
    if (!in_check()) {
        n->value = PN_UNKNOWN;
        return;
    }
    gen_moves(list);
    n->value = any_legal_move(list, num_moves, 1) ? PN_UNKNOWN : side_to_move_wins(0);
}

// An OR node needs one winning move, so its proof is the least child proof and its disproof the
// sum of child disproofs; an AND node swaps the roles. Children with (proof, disproof) of (3, 2)
// and (1, 4) give (1, 6) at an OR node and (4, 2) at an AND node.
void pn_set_numbers(PNNode* n) {
    if (n->expanded) {
        const int or_node = is_or_node();
        int32_t least = PN_INF;
        // Summed in 64 bits because 22 children at PN_INF already exceed the 32-bit range; the
        // total is then capped at PN_INF.
        int64_t sum = 0;
        for (int k = 0; k < n->num_children; k++) {
            const PNNode* c = child_at(n, k);
            const int32_t a = or_node ? c->proof : c->disproof;
            const int32_t b = or_node ? c->disproof : c->proof;
            if (a < least) least = a;
            sum += b;
        }
        const int32_t total = sum > PN_INF ? PN_INF : static_cast<int32_t>(sum);
        int32_t proof = or_node ? least : total;
        int32_t disproof = or_node ? total : least;
        // Solved nodes stay out of the transposition table: as bounds they
        // did not change the moves played, and they would hold slots of
        // tt_deep that the search cannot replace for the rest of the move.
        if (is_solved(proof, disproof)) pn_forwards += 1;
        n->proof = proof;
        n->disproof = disproof;
        record_key();
        return;
    }
    if (!n->evaluated) {
        n->proof = n->disproof = 1;
        return;
    }
    switch (n->value) {
        case PN_FALSE:
            n->proof = PN_INF;
            n->disproof = 0;
            return;
        case PN_TRUE:
            n->proof = 0;
            n->disproof = PN_INF;
            return;
        case PN_DRAW:
            // Large but finite: the leaf ranks behind ordinary ones without counting as solved. If
            // it is selected all the same, pn_expand returns 0 and the step reports no growth.
            n->proof = n->disproof = PN_DRAWISH;
            return;
        default: break;
    }
    // The key must be in hash_history before is_draw() looks for repetitions.
    record_key();
    if (is_draw() || ply > PN_DRAWISH_PLY) {
        // The value remains PN_UNKNOWN here, so unlike a PN_DRAW leaf this one can still be
        // expanded below the ply limit.
        n->proof = n->disproof = PN_DRAWISH;
        return;
    }
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    const int m = count_legal(list, count, checked);
    if (m == 0) {
        // With no legal move the verdict is still open; the low numbers make the leaf attractive,
        // and its expansion then settles it through no_move_value().
        n->proof = n->disproof = 1;
        return;
    }
    // The mover needs one good move while the opponent must answer all m. In suicide an OR leaf
    // with 20 moves gets (1, 20) at ply 10 and (2, 21) at ply 150, so deeper leaves look slightly
    // more costly.
    const int k = ply / depth_divisor();
    if (is_or_node()) {
        n->proof = k + 1;
        n->disproof = k + m;
    } else {
        n->proof = k + m;
        n->disproof = k + 1;
    }
}

int pn_expand(PNNode* n) {
    // A decided leaf, or a stalemate already found, has nothing to grow.
    if (n->evaluated && n->value != PN_UNKNOWN) return 0;
    if (ply >= PN_PLY_LIMIT) return 0;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    const size_t before = pn_pool_used;
    // Sized for every generated move, legal or not, and checked once up front, so the allocations
    // below cannot run out halfway. References of illegal moves stay unused; no node is taken for
    // them.
    const size_t need = static_cast<size_t>(count) * (sizeof(uint32_t) + sizeof(PNNode));
    if (before + need > pn_pool_size) return 0;
    uint32_t* refs = static_cast<uint32_t*>(take_from_pool(static_cast<size_t>(count) * sizeof(uint32_t)));
    n->children = offset_in_pool(refs);
    const uint32_t self = n == pn_root ? PN_ROOT_REF : offset_in_pool(n);
    int made = 0;
    for (int i = 0; i < count; i++) {
        record_key();
        make_move(list, i);
        if (check_legal(list, i, checked)) {
            PNNode* c = static_cast<PNNode*>(take_from_pool(sizeof(PNNode)));
            c->num_children = 0;
            c->value = PN_FALSE;
            c->expanded = 0;
            c->evaluated = 0;
            c->proof = c->disproof = 1;
            c->children = 0;
            c->parent = self;
            c->move = list[i];
            refs[made++] = offset_in_pool(c);
            // Both calls read the board, so they must run before this child's move is taken back.
            pn_evaluate(c);
            pn_set_numbers(c);
        }
        unmake_move(list, i);
    }
    pn_nodes += count;
    pn_moves += count;
    // The reference block is returned and the node becomes a decided leaf. The result is 1 because
    // its value changed and pn_update must spread it; a second attempt returns 0 at the top.
    if (made == 0) {
        pn_pool_used = before;
        n->expanded = 0;
        n->evaluated = 1;
        n->num_children = 0;
        n->value = no_move_value();
        return 1;
    }
    n->expanded = 1;
    n->num_children = static_cast<uint16_t>(made);
    return 1;
}

// Each parent's key is stored before its move is made, so repetition tests at the leaf see the
// whole path. The board is left at the leaf, and pn_update must follow to undo the moves.
PNNode* pn_select(PNNode* n) {
    while (n->expanded) {
        PNNode* c = most_proving_child(n, is_or_node());
        record_key();
        make_node_move(c);
        if (ply > pn_max_ply) pn_max_ply = ply;
        n = c;
    }
    return n;
}

// Numbers come before the take-back because pn_set_numbers reads side and ply from the board. The
// tree's root has no move of its own, so the loop stops there with the board at the root position.
void pn_update(PNNode* leaf) {
    PNNode* n = leaf;
    for (;;) {
        pn_set_numbers(n);
        if (n->parent == PN_NO_NODE) return;
        take_back_node_move(n);
        n = node_at(n->parent);
    }
}

void prove_position() {
    const SavedState saved = save_state();
    record_root_key();
    pn_nodes = 1;
    pn_iters = 0;
    pn_moves = 0;
    ply = 1;
    pn_max_ply = 0;
    pn_forwards = 0;
    // The side to move is the attacker, which makes the root an OR node.
    pn_root_black = white_to_move ? 0 : 1;
    const TimeStamp start = read_clock();
    PNNode* root = pn_begin();
    if (!root) {
        std::printf("This position is UNKNOWN.\n");
        pn_move = dummy_move;
        restore_state(saved);
        return;
    }
    pn_evaluate(root);
    Move table_move = dummy_move;
    const int table_value = table_decided_root(&table_move);
    // A root already lost by rule ends without a printed verdict; one lost by the tables continues
    // to print_table_verdict().
    if (root->value == PN_FALSE && !table_value) {
        pn_move = dummy_move;
        pn_end();
        restore_state(saved);
        return;
    }
    pn_set_numbers(root);
    while (root->proof != 0 && root->disproof != 0 && pn_pool_room()) {
        if (!step_from(root)) break;
        pn_iters += 1;
        // The mask is 31, so the clock and the input are checked at iterations 32, 64, 96 and so
        // on.
        if ((pn_iters & (PN_CLOCK_STEPS - 1)) == 0 && (time_is_up(start) || input_pending())) break;
    }

    std::printf("P: %d D: %d N: %d S: %d Mem: %2.2fM Iters: %d MaxDepth: %d\n", root->proof, root->disproof,
                pn_nodes, pn_moves, mem_megabytes(), pn_iters, pn_max_ply);
    if (program_attached && post_thinking)
        report_chat(CHAT_WHISPER, "proof %d, disproof %d, %d nodes, %d forwards, %d iters, highest depth %d",
                    root->proof, root->disproof, pn_nodes, pn_forwards, pn_iters, pn_max_ply);
    else if (!program_attached) std::printf("Time : %f\n", elapsed_cs(read_clock(), start) * 0.01);

    if (table_value) {
        print_table_verdict(table_value, table_move);
    } else if (root->proof != 0 && root->disproof != 0) {
        root->value = PN_UNKNOWN;
        std::printf("This position is UNKNOWN.\n");
        pn_move = dummy_move;
    } else if (root->proof != 0) {
        root->value = PN_FALSE;
        std::printf("This position is LOST.\n");
        pn_move = dummy_move;
    } else {
        root->value = PN_TRUE;
        print_proved_line();
    }

    // This overrides the move set with the verdict, so even an unknown or lost root yields
    // something to play: the first proved child, else the best ratio.
    if (root->expanded) {
        const PNNode* chosen = nullptr;
        for (int k = 0; k < root->num_children && !chosen; k++)
            if (child_at(root, k)->proof == 0) chosen = child_at(root, k);
        if (!chosen) chosen = best_ratio_child(root);
        if (chosen) pn_move = chosen->move;
    }
    pn_end();
    restore_state(saved);
}

void pn_think() {
    const TimeStamp start = read_clock();
    const SavedState saved = save_state();
    ply = 1;
    pn_move = dummy_move;
    all_root_lost = 0;
    PNNode* root = pn_begin();
    if (!root) return;

    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    // Static storage survives between calls, so the entries below count are reset here and no loop
    // reads beyond them.
    static long effort[MAX_MOVES];
    static int legal[MAX_MOVES];
    static PNNode* child_of[MAX_MOVES];
    std::memset(root_lost, 0, sizeof root_lost);
    int legal_count = 0;
    for (int i = 0; i < count; i++) {
        effort[i] = 0;
        child_of[i] = nullptr;
        make_move(list, i);
        legal[i] = check_legal(list, i, checked);
        unmake_move(list, i);
        legal_count += legal[i];
    }
    if (legal_count == 0) {
        pn_end();
        restore_state(saved);
        return;
    }

    pn_iters = 0;
    record_root_key();
    pn_max_ply = 0;
    pn_forwards = 0;
    int primary = 0, secondary = 0;
    pn_nodes = 1;
    pn_root_black = white_to_move ? 0 : 1;
    pn_evaluate(root);
    if (root->value == PN_TRUE || root->value == PN_FALSE) {
        pn_end();
        pn_move = dummy_move;
        restore_state(saved);
        return;
    }
    pn_set_numbers(root);

    // Root children follow the legal moves of the list in order.
    auto map_children = [&]() {
        // This holds because pn_expand generates the same list from the same position and drops
        // the same illegal moves. Nodes do not move in the pool, so mapping once is enough.
        int k = 0;
        for (int i = 0; i < count; i++)
            child_of[i] = legal[i] && k < root->num_children ? child_at(root, k++) : nullptr;
    };

    while (time_remains(start) && !input_pending() && pn_pool_room() && root->proof != 0 &&
           root->disproof != 0) {
        pn_iters += 1;
        const int n0 = pn_nodes;
        // The node counter picks the kind of step: 1265 leaves 65 and is primary, 1266 leaves 66
        // and is secondary. It starts at 1, so the first step is primary and expands the root
        // before any child is needed.
        if (n0 % 100 < PN_PRIMARY_PERCENT) {
            primary += 1;
            const int was_expanded = root->expanded;
            if (!step_from(root)) break;
            if (!was_expanded && root->expanded) map_children();
            // The cost is charged to the first child that matches the root's proof after the step,
            // which may differ from the one just searched.
            for (int i = 0; i < count; i++) {
                if (child_of[i] && child_of[i]->proof == root->proof) {
                    effort[i] += pn_nodes - n0;
                    break;
                }
            }
            if (root->proof == 0 && root->disproof == PN_INF) {
                pn_forced_win = 1;
                if (!win_announced) {
                    win_announced = 1;
                    reporter->chat(CHAT_KIBITZ, "Forced win!");
                }
                for (int i = 0; i < count; i++)
                    if (child_of[i] && child_of[i]->proof == 0) {
                        pn_move = child_of[i]->move;
                        break;
                    }
            } else if (root->disproof == 0 && root->proof == PN_INF) {
                pn_move = dummy_move;
            }
            continue;
        }
        secondary += 1;
        int pick = -1;
        for (int i = 0; i < count; i++) {
            if (!child_of[i] || root_lost[i]) continue;
            if (child_of[i]->disproof == 0) {
                root_lost[i] = 1;
                continue;
            }
            // The least explored child that is still open wins; an effort of PN_INF marks one that
            // could not grow.
            if (effort[i] < PN_INF && (pick < 0 || effort[i] < effort[pick])) pick = i;
        }
        if (pick < 0) {
            // From remainder 70 this reaches 100 and primary steps resume; from 66 it reaches 96
            // and takes a second idle round.
            pn_nodes += PN_IDLE_NODES;
            continue;
        }
        PNNode* c = child_of[pick];
        record_key();
        // Not taken back here: pn_update inside step_from does it and refreshes the root's numbers
        // as well.
        make_node_move(c);
        if (ply > pn_max_ply) pn_max_ply = ply;
        // A child that can no longer grow gets no more secondary steps.
        if (!step_from(c)) effort[pick] = PN_INF;
        else effort[pick] += pn_nodes - n0;
        if (c->proof == 0 && c->disproof == PN_INF) {
            pn_forced_win = 1;
            if (!win_announced) {
                win_announced = 1;
                reporter->chat(CHAT_KIBITZ, "Forced win! (alt)");
            }
            pn_move = c->move;
        } else if (c->disproof == 0 && c->proof == PN_INF) {
            root_lost[pick] = 1;
        }
    }

    int lost = 0;
    if (root->expanded) {
        double ratio = -1;
        int won = 0;
        for (int i = 0; i < count; i++) {
            PNNode* c = child_of[i];
            if (!c) continue;
            // Until a proved child appears, the best ratio so far decides; afterwards the first
            // proved child keeps pn_move.
            if (c->proof != 0 && !won) {
                const double r = static_cast<double>(c->disproof) / c->proof;
                if (r > ratio) ratio = r, pn_move = c->move;
            }
            if (c->disproof == 0 && c->proof == PN_INF) {
                lost += 1;
                root_lost[i] = 1;
                // Made first so that the position after the losing move is learned, not the root.
                make_move(list, i);
                learn_position(-MATE_BOUND, PN_LEARN_BEST, PN_LEARN_DEPTH);
                unmake_move(list, i);
            }
            if (c->proof == 0 && !won) {
                won = 1;
                pn_move = c->move;
                pn_forced_win = 1;
            }
        }
    }
    if (program_attached && post_thinking)
        report_chat(CHAT_WHISPER, "proof %d, disproof %d, %d losers, highest depth %d, primary %d, secondary %d",
                    root->proof, root->disproof, lost, pn_max_ply, primary, secondary);
    // With five legal moves and four disproved, the fifth is played. A single legal move that is
    // not lost also qualifies, as 0 == 1 - 1. The flag is set here although no win was proved.
    if (lost == legal_count - 1) {
        reporter->chat(CHAT_WHISPER, "Forced reply");
        pn_forced_win = 1;
        for (int i = 0; i < count; i++)
            if (legal[i] && !root_lost[i]) {
                pn_move = list[i];
                break;
            }
    } else if (lost == legal_count) {
        // Each ratio is 0 / PN_INF = 0 and only the first beats -1, so pn_move holds the first
        // legal move.
        all_root_lost = 1;
    }
    pn_end();
    restore_state(saved);
}

Move pn_check_move(Move m) {
    if (is_no_move(m)) return m;
    if (stb_rules_apply() && num_pieces <= 3) return m;
    const SavedState saved = save_state();
    pn_nodes = pn_iters = pn_moves = 0;
    ply = 1;
    pn_max_ply = 0;
    record_root_key();
    // The tree starts after m with the opponent as attacker, so a proof means that m loses.
    // pn_update does not undo m, hence the explicit take-back on both ways out.
    make_move(&m, 0);
    record_key();
    pn_root_black = white_to_move ? 0 : 1;
    const TimeStamp start = read_clock();
    PNNode* root = pn_begin();
    if (!root) {
        unmake_move(&m, 0);
        restore_state(saved);
        return m;
    }
    pn_evaluate(root);
    pn_set_numbers(root);
    while (root->proof != 0 && root->disproof != 0 && pn_pool_room()) {
        if (!step_from(root)) break;
        pn_iters += 1;
        // (A protocol that reads its own input answers it meanwhile.)
        if ((pn_iters & (PN_CLOCK_STEPS - 1)) == 0 && search_input_poll) search_input_poll();
        if ((pn_iters & (PN_CLOCK_STEPS - 1)) == 0 && time_is_up(start)) break;
    }
    std::printf("P: %d D: %d N: %d S: %d Mem: %2.2fM Iters: %d\n", root->proof, root->disproof, pn_nodes,
                pn_moves, mem_megabytes(), pn_iters);
    unmake_move(&m, 0);
    Move result = m;
    // Only a completed proof rejects m; an undecided search keeps it. The replacement is whatever
    // pn_move held on entry, since this search does not write it.
    if (root->proof == 0) {
        pn_refuted = 1;
        result = pn_move;
    }
    pn_end();
    restore_state(saved);
    return result;
}
