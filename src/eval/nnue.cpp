/*
 * Scores the position with a small neural network read from a file, and keeps the costly
 * first-layer sums between calls. An evaluation first selects the network of the current rule set,
 * then compares the live board and hands with placements stored by ply, applies the differing
 * weight rows or rebuilds the sums, and turns the two halves into one number through the output
 * weights. The loader checks the whole file before it overwrites a network. Kernels, network
 * pointer, stack and scratch entry are shared globals without locking, so evaluation and loading
 * must not run at the same time.
 */
#include "eval/nnue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/files.h"
#include "platform/protocol_out.h"
#include "position/board.h"
#include "position/holdings.h"

int use_nnue;
int nnue_profile;
int nnue_active;
// Zero-initialised, so every slot starts as not tried yet and nnue_ready goes to nnue_first_use
// for it.
int nnue_state[NNUE_SLOTS];

namespace {

constexpr int HEADER_BYTES = 32;
// 20 MiB, far above the largest accepted file: 816 inputs by 512 hidden units come to 838,696
// bytes with header and checksum. It only stops the reading of a file that cannot be valid.
constexpr long MAX_FILE_BYTES = 20L << 20;
// More changed squares than this and a full refresh is cheaper.
constexpr int REFRESH_SQUARES = 10;
// Rows one update adds or subtracts at most: two per square, and hand
// features (each hand count changes by a piece or two a move).
constexpr int HAND_DELTA_ROWS = 8;
// 2 * 11 + 8 = 30. A changed square gives at most one row to add and one to subtract, so each list
// in update has room to spare.
constexpr int MAX_DELTA_ROWS = 2 * (REFRESH_SQUARES + 1) + HAND_DELTA_ROWS;
constexpr int16_t NO_PIECE = -1;

// Both tables are indexed by slot and must keep the order that nnue_slot returns.
constexpr const char* FILE_NAMES[NNUE_SLOTS] = {NNUE_NORMAL_FILE, "crazyhouse.nnue", "suicide.nnue", "losers.nnue"};
constexpr Variant SLOT_VARIANTS[NNUE_SLOTS] = {NORMAL, CRAZYHOUSE, SUICIDE, LOSERS};

// Hand inputs: the thresholds of pawn, knight, bishop, rook, queen, and the
// offset of each kind's first one within a side's 24.
constexpr int HAND_KINDS = 5;
constexpr int HAND_MAX[HAND_KINDS] = {8, 4, 4, 4, 4};
// Running sums of HAND_MAX: 0, 8, 8 + 4 = 12, 16, 20, and the queens end at 24, which is
// HAND_SIDE. A change to one table needs the other changed too.
constexpr int HAND_OFFSET[HAND_KINDS] = {0, 8, 12, 16, 20};
constexpr int HAND_SIDE = 24;
constexpr int HAND_CODES[HAND_KINDS] = {WPAWN, WKNIGHT, WBISHOP, WROOK, WQUEEN};
static_assert(2 * HAND_SIDE == NNUE_HAND_INPUTS, "hand inputs of both sides");

// Feature rows are packed hidden values apart, not NNUE_MAX_HIDDEN, so with 256 hidden units
// feature 3 starts at element 768. The arrays are sized for the largest shape and a smaller
// network leaves their tails unused.
struct Net {
    int hidden = 0;
    int inputs = 0;
    int hands = 0;  // the hand inputs are present
    int qa = 1, qb = 1, scale = 1;
    alignas(64) int16_t feature[NNUE_MAX_INPUTS * NNUE_MAX_HIDDEN];
    alignas(64) int16_t bias[NNUE_MAX_HIDDEN];
    alignas(64) int16_t out[2 * NNUE_MAX_HIDDEN];
    int32_t out_bias = 0;
};

Net nets[NNUE_SLOTS];
// The network the stack was computed with.
Net* net = &nets[0];
// Must name the slot that net points to, because select_net compares only this number to decide
// whether to switch.
int stack_slot = 0;
int load_held;

// acc[0] from white's perspective, acc[1] from black's; placement holds the
// piece codes of a1..h8 and hand the hand counts (white's pawn, knight,
// bishop, rook, queen, then black's) it was computed for.
struct Entry {
    // Only the first net->hidden values of each half are computed and compared.
    alignas(64) int16_t acc[2][NNUE_MAX_HIDDEN];
    int32_t placement[64];
    int32_t hand[2][HAND_KINDS];
    int valid;
};

// Static storage starts at zero, so no entry is valid before its first computation.
Entry stack[MAX_PLY];
Entry scratch;

// Colour (0 white, 1 black) times 6 plus kind (pawn, knight, bishop, rook,
// queen, king) of each piece code; NO_PIECE for empty and frame.
constexpr int16_t PIECE_INDEX[PIECE_CODES] = {NO_PIECE, 0, 6, 1, 7, 5, 11, 3, 9, 4, 10, 2, 8, NO_PIECE, NO_PIECE, NO_PIECE, NO_PIECE};

// The range check turns a code outside the table into NO_PIECE instead of reading past its end.
inline int piece_index(int code) { return code >= 0 && code < PIECE_CODES ? PIECE_INDEX[code] : NO_PIECE; }

// The feature of piece index pi on square sq (a1 = 0) seen from white
// (persp 0) or black (persp 1): own pieces first, squares mirrored by rank
// for black.
inline int feature_of(int pi, int sq, int persp) {
    // A black knight on a1 has pi 7, so colour 1 and kind 1. White sees it at 384 + 64 + 0 = 448;
    // black sees it as an own piece on the mirrored square, 0 + 64 + 56 = 120.
    const int colour = pi / 6, kind = pi % 6;
    return persp == 0 ? colour * 384 + kind * 64 + sq : (1 - colour) * 384 + kind * 64 + (sq ^ 56);
}

// The feature "at least k + 1 of kind in colour's hand" seen from persp.
inline int hand_feature(int colour, int kind, int k, int persp) {
    // Black's first knight in hand is 768 + 24 + 8 + 0 = 800 for white, and 768 + 0 + 8 + 0 = 776
    // for black.
    return NNUE_SQUARE_INPUTS + (colour == persp ? 0 : HAND_SIDE) + HAND_OFFSET[kind] + k;
}

// The pointer belongs to the selected network and its width, so it has to be used before net
// changes.
inline const int16_t* row_of(int feature) { return net->feature + static_cast<size_t>(feature) * net->hidden; }

// Callers index the result by file 0 to 7 and compare eight ints at once, which relies on the
// squares of a rank being adjacent in board.
inline const int* rank_start(int r) { return &board[square_of(1, r + 1)]; }

// The hand count of kind in colour's hand, within the inputs' thresholds.
inline int hand_count(int colour, int kind) {
    // A black piece's code is the white one plus 1, hence the added colour. Counts above the
    // threshold look alike: going from 10 pawns to 9 gives 8 both times and changes no input.
    const int n = holding[colour][HAND_CODES[kind] + colour];
    return n < 0 ? 0 : n > HAND_MAX[kind] ? HAND_MAX[kind] : n;
}

// ---- kernels: written for the compiler to vectorise, built twice ----

struct Kernels {
    void (*copy_add_sub)(int16_t* out, const int16_t* base, const int16_t* const* adds, int na,
                         const int16_t* const* subs, int ns, int h);
    int32_t (*output)(const int16_t* us, const int16_t* them, const int16_t* w, int qa, int h);
    const char* name;
};

// Forced inlining lets each wrapper compile this body for its own target, so the AVX2 wrapper gets
// AVX2 code from the same source.
__attribute__((always_inline)) inline void copy_add_sub_body(int16_t* __restrict out, const int16_t* base,
                                                            const int16_t* const* adds, int na,
                                                            const int16_t* const* subs, int ns, int h) {
    // update may pass one array as both out and base. The sums are then already in place, and base
    // is not read after this copy.
    if (out != base)
        for (int i = 0; i < h; i++) out[i] = base[i];
    for (int k = 0; k < na; k++) {
        const int16_t* __restrict r = adds[k];
        // The cast keeps the low 16 bits, so a passing overflow cancels out and the order of rows
        // does not affect the result. Saturating arithmetic would break the match between an
        // updated and a refreshed entry.
        for (int i = 0; i < h; i++) out[i] = static_cast<int16_t>(out[i] + r[i]);
    }
    for (int k = 0; k < ns; k++) {
        const int16_t* __restrict r = subs[k];
        for (int i = 0; i < h; i++) out[i] = static_cast<int16_t>(out[i] - r[i]);
    }
}

__attribute__((always_inline)) inline int32_t output_body(const int16_t* __restrict us,
                                                         const int16_t* __restrict them,
                                                         const int16_t* __restrict w, int qa, int h) {
    int32_t sum = 0;
    for (int i = 0; i < h; i++) {
        // Clipping to 0..qa is also what bounds the sum: nnue_load refuses weights that could push
        // it past 32 bits at full clip.
        int v = us[i] < 0 ? 0 : us[i] > qa ? qa : us[i];
        sum += v * w[i];
    }
    for (int i = 0; i < h; i++) {
        int v = them[i] < 0 ? 0 : them[i] > qa ? qa : them[i];
        sum += v * w[h + i];
    }
    return sum;
}

void copy_add_sub_generic(int16_t* out, const int16_t* base, const int16_t* const* adds, int na,
                          const int16_t* const* subs, int ns, int h) {
    copy_add_sub_body(out, base, adds, na, subs, ns, h);
}
int32_t output_generic(const int16_t* us, const int16_t* them, const int16_t* w, int qa, int h) {
    return output_body(us, them, w, qa, h);
}

#if defined(__x86_64__)
#define KOLVO_NNUE_AVX2 1
__attribute__((target("avx2"))) void copy_add_sub_avx2(int16_t* out, const int16_t* base,
                                                       const int16_t* const* adds, int na,
                                                       const int16_t* const* subs, int ns, int h) {
    copy_add_sub_body(out, base, adds, na, subs, ns, h);
}
// Clipped sums times weights, 16 at a time, added in pairs by vpmaddwd.
__attribute__((target("avx2"))) int32_t output_avx2(const int16_t* us, const int16_t* them, const int16_t* w,
                                                    int qa, int h) {
    // The loader accepts any multiple of 8, so widths such as 8 or 24 do not fill whole vectors of
    // 16 and take the plain loop.
    if (h % 16 != 0) return output_body(us, them, w, qa, h);
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(static_cast<int16_t>(qa));
    __m256i sum = _mm256_setzero_si256();
    for (int half = 0; half < 2; half++) {
        const int16_t* a = half ? them : us;
        const int16_t* wh = w + half * h;
        for (int i = 0; i < h; i += 16) {
            __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
            v = _mm256_min_epi16(_mm256_max_epi16(v, zero), top);
            const __m256i k = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wh + i));
            // Each pair of 16-bit products is added into one of eight 32-bit lanes. The loader's
            // bound on the absolute weights covers every partial sum as well, so no lane
            // overflows.
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(v, k));
        }
    }
    // Folds the eight lanes to four, then two, then one: 0x4e swaps the 64-bit halves and 0xb1
    // swaps neighbouring lanes.
    const __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    const __m128i s2 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0x4e));
    const __m128i s1 = _mm_add_epi32(s2, _mm_shuffle_epi32(s2, 0xb1));
    return _mm_cvtsi128_si32(s1);
}
#endif

Kernels choose_kernels(int allow_fast) {
#ifdef KOLVO_NNUE_AVX2
    // The processor data must be set up before it is queried, since the first call comes from the
    // initialiser of a global and may run before other start-up code.
    __builtin_cpu_init();
    if (allow_fast && __builtin_cpu_supports("avx2")) return {copy_add_sub_avx2, output_avx2, "avx2"};
#else
    (void)allow_fast;
#endif
    return {copy_add_sub_generic, output_generic, "generic"};
}

Kernels kernels = choose_kernels(1);

// ---- accumulators ----

void refresh(Entry& e) {
    const int16_t* adds[2][64];
    // One counter serves both perspectives, because each piece adds exactly one row to each of
    // them.
    int n = 0;
    for (int r = 0; r < 8; r++) {
        const int* row = rank_start(r);
        for (int f = 0; f < 8; f++) {
            const int sq = r * 8 + f;
            e.placement[sq] = row[f];
            const int pi = piece_index(row[f]);
            if (pi == NO_PIECE) continue;
            adds[0][n] = row_of(feature_of(pi, sq, 0));
            adds[1][n] = row_of(feature_of(pi, sq, 1));
            n++;
        }
    }
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < HAND_KINDS; k++) {
            // A network without hand inputs stores zeros here, as update does too, so stored hands
            // compare equal whatever the real ones are.
            const int count = net->hands ? hand_count(c, k) : 0;
            e.hand[c][k] = count;
            // Every piece in a hand is one feature at most, every other one
            // stands on the board: never more than 64 rows.
            for (int j = 0; j < count && n < 64; j++) {
                adds[0][n] = row_of(hand_feature(c, k, j, 0));
                adds[1][n] = row_of(hand_feature(c, k, j, 1));
                n++;
            }
        }
    // The biases are the base, so an empty board with empty hands would give the biases alone.
    for (int p = 0; p < 2; p++) kernels.copy_add_sub(e.acc[p], net->bias, adds[p], n, nullptr, 0, net->hidden);
    e.valid = 1;
}

// What changed since an entry: squares (up to REFRESH_SQUARES + 1 of them)
// and hand features.
struct Delta {
    // One place more than an update may use: the extra square records that there were too many,
    // and such a list is cut short and must not be applied.
    int sq[REFRESH_SQUARES + 1];
    int squares = 0;
    int hand_rows = 0;
    int16_t hand_feature[2][HAND_DELTA_ROWS];  // per perspective
    int8_t hand_add[HAND_DELTA_ROWS];
    // Rows to apply; more than REFRESH_SQUARES squares means too many.
    int cost() const { return squares > REFRESH_SQUARES ? REFRESH_SQUARES + 1 + hand_rows : squares + hand_rows / 2; }
};

// Fills d with the squares whose piece differs from base's placement (up to
// limit + 1) and the hand features that differ.
void diff(const Entry& base, Delta& d, int limit) {
    // limit must not exceed REFRESH_SQUARES, or sq would overflow. The inner break leaves only the
    // current rank; the outer loop's condition then ends the scan.
    d.squares = 0;
    d.hand_rows = 0;
    for (int r = 0; r < 8 && d.squares <= limit; r++) {
        const int* row = rank_start(r);
        if (std::memcmp(row, &base.placement[r * 8], 8 * sizeof(int)) == 0) continue;
        for (int f = 0; f < 8; f++)
            if (row[f] != base.placement[r * 8 + f]) {
                d.sq[d.squares++] = r * 8 + f;
                if (d.squares > limit) break;
            }
    }
    if (!net->hands) return;
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < HAND_KINDS; k++) {
            const int was = base.hand[c][k], now = hand_count(c, k);
            if (was == now) continue;
            const int lo = was < now ? was : now, hi = was < now ? now : was;
            // Only the thresholds between the two counts change. From 2 to 4 knights these are j =
            // 2 and 3, the inputs for at least three and at least four, both added; from 4 to 2
            // the same two are subtracted.
            for (int j = lo; j < hi; j++) {
                if (d.hand_rows == HAND_DELTA_ROWS) {  // too many: refresh
                    // Posing as too many squares makes current_entry drop this incomplete list,
                    // since it tests squares before applying a Delta.
                    d.squares = REFRESH_SQUARES + 1;
                    return;
                }
                d.hand_feature[0][d.hand_rows] = static_cast<int16_t>(hand_feature(c, k, j, 0));
                d.hand_feature[1][d.hand_rows] = static_cast<int16_t>(hand_feature(c, k, j, 1));
                d.hand_add[d.hand_rows] = was < now;
                d.hand_rows++;
            }
        }
}

// Brings e up to date from base by d (at most REFRESH_SQUARES squares).
void update(Entry& e, const Entry& base, const Delta& d) {
    const int16_t* adds[2][MAX_DELTA_ROWS];
    const int16_t* subs[2][MAX_DELTA_ROWS];
    int na = 0, ns = 0;
    for (int k = 0; k < d.squares; k++) {
        const int s = d.sq[k];
        // The old piece comes from the stored placement and the new one from the live board, so
        // the board must not change between diff and update.
        const int was = piece_index(base.placement[s]);
        const int now = piece_index(rank_start(s / 8)[s % 8]);
        if (was != NO_PIECE) {
            subs[0][ns] = row_of(feature_of(was, s, 0));
            subs[1][ns] = row_of(feature_of(was, s, 1));
            ns++;
        }
        if (now != NO_PIECE) {
            adds[0][na] = row_of(feature_of(now, s, 0));
            adds[1][na] = row_of(feature_of(now, s, 1));
            na++;
        }
    }
    for (int k = 0; k < d.hand_rows; k++) {
        if (d.hand_add[k]) {
            adds[0][na] = row_of(d.hand_feature[0][k]);
            adds[1][na] = row_of(d.hand_feature[1][k]);
            na++;
        } else {
            subs[0][ns] = row_of(d.hand_feature[0][k]);
            subs[1][ns] = row_of(d.hand_feature[1][k]);
            ns++;
        }
    }
    for (int p = 0; p < 2; p++) kernels.copy_add_sub(e.acc[p], base.acc[p], adds[p], na, subs[p], ns, net->hidden);
    // An entry updated in place differs only in the listed squares. Another entry may hold any
    // earlier position and needs the whole board copied. Either way this comes after the loop
    // above, which still reads the old placement.
    if (&e != &base)
        for (int r = 0; r < 8; r++) std::memcpy(&e.placement[r * 8], rank_start(r), 8 * sizeof(int));
    else
        for (int k = 0; k < d.squares; k++) e.placement[d.sq[k]] = rank_start(d.sq[k] / 8)[d.sq[k] % 8];
    for (int c = 0; c < 2; c++)
        for (int k = 0; k < HAND_KINDS; k++) e.hand[c][k] = net->hands ? hand_count(c, k) : 0;
    e.valid = 1;
}

// Entry 0 is never computed here, so at ply 1 the parent is invalid and the entry's own last
// placement is the only shortcut. Plies past the end share the last entry, which works because
// changes are found by comparing placements, not by trusting the ply.
inline int stack_index() { return ply < 1 ? 1 : ply >= MAX_PLY ? MAX_PLY - 1 : ply; }

// The current ply's entry, brought up to date from its parent's or its own
// last placement, whichever is nearer, or refreshed.
Entry& current_entry() {
    const int i = stack_index();
    Entry& e = stack[i];
    Entry& parent = stack[i - 1];
    Delta from_parent, from_own;
    if (parent.valid) diff(parent, from_parent, REFRESH_SQUARES);
    else from_parent.squares = REFRESH_SQUARES + 1;
    const int n = from_parent.cost();
    // A quiet move or plain capture changes two squares, so the parent is then near enough.
    // Castling changes four, which makes a look at the entry's own placement worthwhile.
    if (n > 2 && e.valid) {
        // With n as the limit the scan stops once this entry has more changed squares than the
        // parent's cost, as it can no longer win.
        diff(e, from_own, n < REFRESH_SQUARES ? n : REFRESH_SQUARES);
        const int m = from_own.cost();
        // The second test matters when both are far away: costs of 11 here and 13 for the parent
        // pass the first test, although the list of squares was cut short.
        if (m < n && from_own.squares <= REFRESH_SQUARES) {
            if (m > 0) update(e, e, from_own);
            return e;
        }
    }
    if (from_parent.squares > REFRESH_SQUARES) refresh(e);
    else update(e, parent, from_parent);
    return e;
}

int score_of(const Entry& e) {
    // The half of the side to move goes first, matching the order of the output weights.
    const int us = white_to_move ? 0 : 1;
    const int32_t sum = kernels.output(e.acc[us], e.acc[1 - us], net->out, net->qa, net->hidden);
    // Widened to 64 bits because a sum near 2^31 times a scale of up to 100000 does not fit in 32.
    // With qa 255, qb 64 and scale 400, a total of 40800 gives 16320000 / 16320 = 1000.
    const int64_t v = (static_cast<int64_t>(sum) + net->out_bias) * net->scale / (static_cast<int64_t>(net->qa) * net->qb);
    constexpr int LIMIT = 30000;
    return v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : static_cast<int>(v);
}

// ---- the file ----

uint32_t fnv1a(const unsigned char* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; i++) {
        // The exclusive-or comes before the multiplication, which is what distinguishes FNV-1a
        // from FNV-1; the product wraps modulo 2^32.
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

uint32_t read_u32(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, so a high top byte does not reach the
    // sign bit of an int. Building the value from bytes also makes it independent of the host's
    // byte order.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int16_t read_i16(const unsigned char* p) {
    // Bytes FF FF form 65535, which becomes -1 as a signed 16-bit value.
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}

int refuse(char* why, const char* path, const char* reason) {
    // The precision limits keep the text within 8 + 80 + 2 + 60 characters and the terminator, 151
    // of the 160 bytes that why must provide. The constant 0 lets callers return the refusal
    // directly.
    std::snprintf(why, NNUE_REASON_SIZE, "network %.80s: %.60s", path, reason);
    return 0;
}

}  // namespace

Variant nnue_slot_variant(int slot) { return SLOT_VARIANTS[slot]; }
const char* nnue_file_name(int slot) { return FILE_NAMES[slot]; }

int nnue_load(const char* path, Variant v, char* why) {
    const int slot = nnue_slot(v);
    // Marks the slot as tried before anything can fail, so a refused file is not read again at
    // each evaluation. A slot already loaded keeps its 1 and its network.
    if (nnue_state[slot] == 0) nnue_state[slot] = -1;
    char reason[NNUE_REASON_SIZE];
    FILE* f = open_data_file(path, reason, sizeof reason);
    if (!f) return refuse(why, path, errno == ENOENT ? std::strerror(errno) : reason);
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.insert(bytes.end(), buf, buf + got);
        if (static_cast<long>(bytes.size()) > MAX_FILE_BYTES) break;
    }
    // fread returns 0 both at the end and on an error; the flag that tells them apart has to be
    // read before fclose ends the stream.
    const int read_error = std::ferror(f);
    std::fclose(f);
    if (read_error) return refuse(why, path, "read error");
    if (static_cast<long>(bytes.size()) > MAX_FILE_BYTES) return refuse(why, path, "too large");
    if (bytes.size() < HEADER_BYTES + 4) return refuse(why, path, "too short for a header");
    const unsigned char* p = bytes.data();
    if (std::memcmp(p, "KNUE", 4) != 0) return refuse(why, path, "not a network file");
    const uint32_t format = read_u32(p + 4);
    if (format != NNUE_FORMAT && format != NNUE_FORMAT_HANDS) return refuse(why, path, "unknown format version");
    // Compared with the slot's rule set rather than v, so bughouse accepts the file made for
    // crazyhouse.
    if (read_u32(p + 8) != static_cast<uint32_t>(SLOT_VARIANTS[slot])) return refuse(why, path, "made for another rule set");
    const uint32_t inputs = read_u32(p + 12), hidden = read_u32(p + 16);
    const uint32_t qa = read_u32(p + 20), qb = read_u32(p + 24), scale = read_u32(p + 28);
    const uint32_t format_inputs = format == NNUE_FORMAT ? NNUE_SQUARE_INPUTS : NNUE_MAX_INPUTS;
    if (inputs != format_inputs || hidden < 8 || hidden > NNUE_MAX_HIDDEN || hidden % 8 != 0)
        return refuse(why, path, "unsupported shape");
    // qa must fit a signed 16-bit lane of the AVX2 kernel, and neither qa nor qb may be zero
    // because score_of divides by their product.
    if (qa < 1 || qa > 32767 || qb < 1 || qb > 32767 || scale < 1 || scale > 100000)
        return refuse(why, path, "scales out of range");
    // For 768 inputs and 256 hidden units this is 2 * (196608 + 256 + 512) + 4 = 394756 bytes, and
    // the file must be exactly 36 bytes longer. The shape was checked first, so the product stays
    // small.
    const size_t body = 2 * (static_cast<size_t>(inputs) * hidden + hidden + 2 * hidden) + 4;
    if (bytes.size() != HEADER_BYTES + body + 4) return refuse(why, path, "size does not match its shape");
    const size_t end = bytes.size() - 4;
    if (fnv1a(p, end) != read_u32(p + end)) return refuse(why, path, "checksum mismatch");

    const unsigned char* q = p + HEADER_BYTES;
    const size_t rows = static_cast<size_t>(inputs) * hidden;
    // The output sum must stay within 32 bits for any accumulator.
    int64_t bound = 0;
    // Takes every unit at full clip and every weight by its absolute value, the worst case for any
    // position. With qa 255 and 1024 weights of size 100 that is 26112000, well below 2^31.
    for (size_t i = 0; i < 2 * hidden; i++) {
        const int w = read_i16(q + 2 * (rows + hidden + i));
        bound += static_cast<int64_t>(qa) * (w < 0 ? -w : w);
    }
    const int32_t out_bias = static_cast<int32_t>(read_u32(q + 2 * (rows + 3 * hidden)));
    bound += out_bias < 0 ? -static_cast<int64_t>(out_bias) : out_bias;
    if (bound >= (int64_t{1} << 31)) return refuse(why, path, "output weights too large");

    // Nothing below can fail, so the old network is overwritten only by a file that passed every
    // check.
    Net& n = nets[slot];
    n.hidden = static_cast<int>(hidden);
    n.inputs = static_cast<int>(inputs);
    n.hands = format == NNUE_FORMAT_HANDS;
    n.qa = static_cast<int>(qa);
    n.qb = static_cast<int>(qb);
    n.scale = static_cast<int>(scale);
    for (size_t i = 0; i < rows; i++) n.feature[i] = read_i16(q + 2 * i);
    for (size_t i = 0; i < hidden; i++) n.bias[i] = read_i16(q + 2 * (rows + i));
    for (size_t i = 0; i < 2 * hidden; i++) n.out[i] = read_i16(q + 2 * (rows + hidden + i));
    n.out_bias = out_bias;
    nnue_state[slot] = 1;
    // Needed even when the slot stays the same: select_net notices only a change of slot, and the
    // old sums came from the replaced weights.
    nnue_reset_stack();
    // May call this function again for the default file of the rule set in force. That ends after
    // one level, as the inner call's slot is no longer 0 when it syncs.
    nnue_sync();
    return 1;
}

int nnue_loaded(Variant v) { return nnue_state[nnue_slot(v)] > 0; }

void nnue_unload() {
    // Only the states change and the weights stay in memory. Using -1 instead of 0 is what keeps
    // nnue_ready from reading the files again.
    for (int& s : nnue_state) s = -1;
    nnue_sync();
}

void nnue_forget(Variant v) { nnue_state[nnue_slot(v)] = 0; }

int nnue_first_use(Variant v) {
    const int slot = nnue_slot(v);
    // While loading is held the state stays 0, so the file is still tried once the hold ends.
    if (nnue_state[slot] != 0 || load_held) return nnue_state[slot] > 0;
    char why[NNUE_REASON_SIZE];
    // A failed load leaves the state at -1, so this message appears once and not at every
    // evaluation.
    if (!nnue_load(FILE_NAMES[slot], v, why)) {
        const char* rules = slot == 1 ? " in crazyhouse and bughouse" : slot == 2 ? " in suicide and giveaway"
                            : slot == 3 ? " in losers" : "";
        print_file_problem("Cannot use the %s; the modern profile evaluates by hand%s.", why, rules);
    }
    return nnue_state[slot] > 0;
}

void nnue_sync() {
    nnue_active = use_nnue && nnue_profile;
    // Called for its side effect of loading; nnue_active stays set even when the network turns out
    // to be unavailable.
    if (nnue_active && !load_held) nnue_ready(variant);
}

void nnue_hold_loading(int hold) {
    load_held = hold;
    if (!hold) nnue_sync();
}

void nnue_reset_stack() {
    // The scratch entry needs no reset, since each use begins with a full refresh.
    for (Entry& e : stack) e.valid = 0;
}

// The network of the rule set in force; the stack is stale when it was
// computed with another.
inline void select_net() {
    // Slots are compared, not rule sets, so a switch between crazyhouse and bughouse keeps the
    // stack.
    const int slot = nnue_slot(variant);
    if (slot != stack_slot) {
        stack_slot = slot;
        net = &nets[slot];
        nnue_reset_stack();
    }
}

int nnue_evaluate() {
    // Has to come first, because the rows, the width and the output weights are all read through
    // net.
    select_net();
    return score_of(current_entry());
}

int nnue_evaluate_fresh() {
    select_net();
    refresh(scratch);
    return score_of(scratch);
}

int nnue_accumulator_is_fresh() {
    select_net();
    const Entry& e = stack[stack_index()];
    refresh(scratch);
    // Compares only the values in use; what lies beyond net->hidden may be left from a wider
    // network.
    for (int p = 0; p < 2; p++)
        if (std::memcmp(e.acc[p], scratch.acc[p], sizeof(int16_t) * net->hidden) != 0) return 0;
    return e.valid && std::memcmp(e.placement, scratch.placement, sizeof e.placement) == 0 &&
           std::memcmp(e.hand, scratch.hand, sizeof e.hand) == 0;
}

const char* nnue_kernel_name() { return kernels.name; }

// Both sets compute the same integers, so entries already on the stack stay usable after a switch.
void nnue_choose_kernels(int allow_fast) { kernels = choose_kernels(allow_fast); }
