#include "stb/build.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "stb/probe.h"
#include "stb/stb.h"

int stb_build_passes;
int stb_plain_build;

namespace {

constexpr int WIN_AT_ONCE = 126;
constexpr int LOSS_AT_ONCE = -127;
constexpr int NEAR_ZERO = 9;

// A child's value as seen by the side that moved into it.
inline int parent_view(int v) {
    if (v > 0) return 1 - v;
    if (v < 0 && v != STB_UNKNOWN) return -v - 1;
    return v;
}

inline int near_zero(int v) { return v != 0 && v >= -NEAR_ZERO && v <= NEAR_ZERO; }

void warn_near_zero() { std::printf("Warning: near zero values!\n"); }

inline int white_code(int p) { return (p & 1) || p == FRAME ? p : p - 1; }
inline int black_code(int p) { return (p & 1) && p != EMPTY ? p + 1 : p; }
inline int pawn_ok(int piece, int index) { return stb_type[piece] != 0 || (index >= 8 && index <= 55); }

// The piece list and its per-colour sets are kept as make/unmake keep them.
inline void place(int number, int piece, int index) {
    const int s = sq_from64[index];
    board[s] = piece;
    pieces[number] = s;
    squares[s] = number;
    side_pieces[(piece & 1) ? WHITE : BLACK] |= uint64_t{1} << number;
}

inline void lift(int number) {
    const int s = pieces[number];
    board[s] = EMPTY;
    squares[s] = 0;
    pieces[number] = 0;
    side_pieces[WHITE] &= ~(uint64_t{1} << number);
    side_pieces[BLACK] &= ~(uint64_t{1} << number);
}

// Counts of the side to move and of the other side.
inline void count_sides(int* to_move, int* other) {
    int white = 0, black = 0;
    for (uint64_t live = live_piece_mask(); live; live &= live - 1) {
        const int p = board[pieces[__builtin_ctzll(live)]];
        if (p & 1) white++;
        else black++;
    }
    *to_move = white_to_move ? white : black;
    *other = white_to_move ? black : white;
}

// stb_child_value; when build_index is given and the child belongs to the
// table being built, stores its index and returns STB_IN_BUILD instead.
int child_value(int* build_index, int* warned) {
    int mine, theirs;
    count_sides(&mine, &theirs);
    if (mine == 0) return LOSS_AT_ONCE;
    if (theirs == 0) return WIN_AT_ONCE;
    Move moves[MAX_MOVES];
    gen_moves(moves);
    if (num_moves == 0) {
        if (mine < theirs) return LOSS_AT_ONCE;
        if (mine > theirs) return WIN_AT_ONCE;
        return 0;
    }
    const int r = stb_locate(white_to_move, build_index);
    if (r == STB_IN_BUILD) return r;
    if (near_zero(r)) {
        if (warned) *warned = 1;  // printed when the memo is read
        else warn_near_zero();
    }
    return parent_view(r);
}

// The value that the stored-value rule gives a position from its children:
// best when it wins, or when it loses and every child is known; otherwise
// STB_UNKNOWN (the entry keeps what it had).
inline int resolved(int best, int any_unknown) {
    if (best > 0 || (best < 0 && best != STB_UNKNOWN && !any_unknown)) return best;
    return STB_UNKNOWN;
}

// Values the position on the board from all its moves (at least one).
int value_from_children(Move* moves, int n) {
    int best = STB_UNKNOWN, any_unknown = 0;
    for (int i = 0; i < n; i++) {
        make_move(moves, i);
        const int v = child_value(nullptr, nullptr);
        unmake_move(moves, i);
        if (v == STB_UNKNOWN) any_unknown = 1;
        else if (v > best) best = v;
    }
    return resolved(best, any_unknown);
}

void unknown_to_draw(signed char* table, int size) {
    for (int i = 0; i < size; i++)
        if (table[i] == STB_UNKNOWN) table[i] = 0;
}

int three_piece_key(int x, int y, int z) { return stb_type[x] * 64 + stb_type[y] * 8 + stb_type[z]; }

inline int three_index(int side, int w, int b1, int b2) { return ((side * 32 + stb_half[w]) * 64 + b1) * 64 + b2; }

inline int three_valid(int x, int y, int z, int w, int b1, int b2) {
    return stb_half[w] >= 0 && w != b1 && w != b2 && b1 != b2 && pawn_ok(x, w) && pawn_ok(y, b1) && pawn_ok(z, b2);
}

// Visits the valid positions of a three-piece table in generation order,
// with the three pieces on the board and the side set.
template <class F>
void for_each_three(int x, int y, int z, F&& visit) {
    for (int side = 0; side < 2; side++) {
        white_to_move = side;
        for (int w = 0; w < 64; w++) {
            if (stb_half[w] < 0 || !pawn_ok(x, w)) continue;
            for (int b1 = 0; b1 < 64; b1++) {
                if (b1 == w || !pawn_ok(y, b1)) continue;
                for (int b2 = 0; b2 < 64; b2++) {
                    if (!three_valid(x, y, z, w, b1, b2)) continue;
                    ep_square = 0;
                    place(1, x, w);
                    place(2, y, b1);
                    place(3, z, b2);
                    num_pieces = 3;
                    visit(three_index(side, w, b1, b2));
                    lift(1);
                    lift(2);
                    lift(3);
                    num_pieces = 0;
                }
            }
        }
    }
}

inline int stalemate_value() { return white_to_move ? WIN_AT_ONCE : LOSS_AT_ONCE; }

// Restores the build key when a three-piece build ends.
struct BuildKeyScope {
    int key;
    signed char* table;
    BuildKeyScope(int k, signed char* t) : key(stb_build_key), table(stb_build_table) {
        stb_build_key = k;
        stb_build_table = t;
    }
    ~BuildKeyScope() {
        stb_build_key = key;
        stb_build_table = table;
    }
};

// Children of every position of the table being built, found once: each
// either a fixed value (already in the parent's view) or the index of a
// position of the same table. A pass then recomputes, in generation order,
// only the positions one of whose children changed since they were last
// computed; the others would come out as they are, so every pass leaves
// the same bytes as recomputing everything.
struct ChildMemo {
    std::vector<int32_t> first;     // per index, offset into refs (size + 1)
    std::vector<int32_t> refs;      // index >= 0, or FIXED | warn << 8 | value byte
    std::vector<int32_t> up_first;  // per index, offset into up
    std::vector<int32_t> up;        // parents of each index
    std::vector<int32_t> order;     // valid indexes in generation order
    std::vector<uint8_t> kind;      // 0 invalid, 1 with moves, 2 without moves
    std::vector<uint8_t> dirty;
};
constexpr int32_t FIXED = INT32_MIN;

inline int32_t fixed_ref(int v, int warned) { return FIXED | (warned << 8) | (v & 0xFF); }

ChildMemo memo;

void collect_children(int x, int y, int z) {
    ChildMemo& m = memo;
    m.first.assign(STB_THREE_SIZE + 1, 0);
    m.kind.assign(STB_THREE_SIZE, 0);
    m.refs.clear();
    m.order.clear();
    // Positions are visited in index order, so each one's children follow
    // those of the positions before it.
    std::vector<int32_t> count(STB_THREE_SIZE, 0);
    for_each_three(x, y, z, [&](int index) {
        m.order.push_back(index);
        Move moves[MAX_MOVES];
        gen_moves(moves);
        const int n = num_moves;
        m.kind[index] = n ? 1 : 2;
        count[index] = n;
        for (int i = 0; i < n; i++) {
            make_move(moves, i);
            int at = 0, warned = 0;
            const int v = child_value(&at, &warned);
            unmake_move(moves, i);
            m.refs.push_back(v == STB_IN_BUILD ? at : fixed_ref(v, warned));
        }
    });
    for (int i = 0; i < STB_THREE_SIZE; i++) m.first[i + 1] = m.first[i] + count[i];

    m.up_first.assign(STB_THREE_SIZE + 1, 0);
    for (int32_t r : m.refs)
        if (r >= 0) m.up_first[r + 1]++;
    for (int i = 0; i < STB_THREE_SIZE; i++) m.up_first[i + 1] += m.up_first[i];
    m.up.assign(m.up_first[STB_THREE_SIZE], 0);
    std::vector<int32_t> fill(m.up_first.begin(), m.up_first.end() - 1);
    for (int i = 0; i < STB_THREE_SIZE; i++)
        for (int k = m.first[i]; k < m.first[i + 1]; k++)
            if (m.refs[k] >= 0) m.up[fill[m.refs[k]]++] = i;
}

int memo_value(const signed char* table, int index) {
    const ChildMemo& m = memo;
    int best = STB_UNKNOWN, any_unknown = 0;
    for (int k = m.first[index]; k < m.first[index + 1]; k++) {
        const int32_t r = m.refs[k];
        int v;
        if (r >= 0) {
            const int raw = table[r];
            if (near_zero(raw)) warn_near_zero();
            v = parent_view(raw);
        } else {
            if ((r >> 8) & 1) warn_near_zero();
            v = static_cast<signed char>(r & 0xFF);
        }
        if (v == STB_UNKNOWN) any_unknown = 1;
        else if (v > best) best = v;
    }
    return resolved(best, any_unknown);
}

// Starts a table: every entry unknown, the board empty, ply 1.
void start_table(signed char* table, int size) {
    ply = 1;
    clear_board();
    std::memset(table, STB_UNKNOWN, static_cast<size_t>(size));
}

// Repeats pass() (which returns 1 when it changed an entry) until a pass
// changes nothing, printing a dot per pass; unresolved entries become draws.
template <class F>
void run_passes(signed char* table, int size, F&& pass) {
    stb_build_passes = 0;
    int changed;
    do {
        changed = pass();
        stb_build_passes++;
        std::printf(".");
    } while (changed);
    std::printf("\n");
    unknown_to_draw(table, size);
}

}  // namespace

int stb_child_value() { return child_value(nullptr, nullptr); }

int stb_move_value() {
    int warned = 0;
    return child_value(nullptr, &warned);
}

void build_two_piece(int white_piece, int black_piece, signed char* table) {
    const int a = white_code(white_piece), b = black_code(black_piece);
    start_table(table, STB_TWO_SIZE);
    Move moves[MAX_MOVES];
    run_passes(table, STB_TWO_SIZE, [&]() {
        int changed = 0;
        for (int side = 0; side < 2; side++) {
            white_to_move = side;
            for (int w = 0; w < 64; w++) {
                if (stb_half[w] < 0 || !pawn_ok(a, w)) continue;
                for (int bq = 0; bq < 64; bq++) {
                    if (bq == w || !pawn_ok(b, bq)) continue;
                    signed char& entry = table[(side * 32 + stb_half[w]) * 64 + bq];
                    if (entry != STB_UNKNOWN) continue;
                    ep_square = 0;
                    place(1, a, w);
                    place(2, b, bq);
                    num_pieces = 2;
                    gen_moves(moves);
                    const int n = num_moves;
                    const int v = n == 0 ? 0 : value_from_children(moves, n);
                    if (v != STB_UNKNOWN) {
                        entry = static_cast<signed char>(v);
                        changed = 1;
                    }
                    lift(1);
                    lift(2);
                    num_pieces = 0;
                }
            }
        }
        return changed;
    });
}

void build_three_piece_plain(int white_piece, int black_piece1, int black_piece2, signed char* table) {
    const int x = white_code(white_piece), y = black_code(black_piece1), z = black_code(black_piece2);
    BuildKeyScope scope(three_piece_key(x, y, z), table);
    start_table(table, STB_THREE_SIZE);
    run_passes(table, STB_THREE_SIZE, [&]() {
        int changed = 0;
        for_each_three(x, y, z, [&](int index) {
            Move moves[MAX_MOVES];
            gen_moves(moves);
            const int n = num_moves;
            const int v = n == 0 ? stalemate_value() : value_from_children(moves, n);
            if (v != STB_UNKNOWN && table[index] != v) {
                table[index] = static_cast<signed char>(v);
                changed = 1;
            }
        });
        return changed;
    });
}

void build_three_piece(int white_piece, int black_piece1, int black_piece2, signed char* table) {
    const int x = white_code(white_piece), y = black_code(black_piece1), z = black_code(black_piece2);
    BuildKeyScope scope(three_piece_key(x, y, z), table);
    start_table(table, STB_THREE_SIZE);
    collect_children(x, y, z);
    ChildMemo& m = memo;
    m.dirty.assign(STB_THREE_SIZE, 1);
    run_passes(table, STB_THREE_SIZE, [&]() {
        int changed = 0;
        for (int32_t index : m.order) {
            if (!m.dirty[index]) continue;
            m.dirty[index] = 0;
            const int v = m.kind[index] == 2 ? (index >= 32 * 64 * 64 ? WIN_AT_ONCE : LOSS_AT_ONCE)
                                             : memo_value(table, index);
            if (v != STB_UNKNOWN && table[index] != v) {
                table[index] = static_cast<signed char>(v);
                changed = 1;
                for (int k = m.up_first[index]; k < m.up_first[index + 1]; k++) m.dirty[m.up[k]] = 1;
            }
        }
        return changed;
    });
}

// Writes the bytes to a temporary name in blocks and renames it into place,
// so that an interrupted run never leaves a short table behind.
int stb_write_table(const char* name, const signed char* data, int size, int block) {
    char temp[48];
    std::snprintf(temp, sizeof temp, "%s.tmp", name);
    // A new file: a link or file planted at the temporary name is removed,
    // never written through.
    const int fd = create_new_file(temp, 0666, nullptr, 0);
    if (fd < 0) return -1;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        const int error = errno;
        ::close(fd);
        std::remove(temp);
        errno = error;
        return -1;
    }
    int ok = 1;
    for (int at = 0; at < size && ok; at += block)
        ok = std::fwrite(data + at, 1, static_cast<size_t>(block), f) == static_cast<size_t>(block);
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && !replace_file(temp, name)) {
        ok = 0;
        error = errno;
    }
    if (!ok) {
        std::remove(temp);
        errno = error;  // the cause, for the caller's message
    }
    return ok;
}

namespace {

constexpr int PIECE_ORDER[5] = {WKNIGHT, WKING, WROOK, WQUEEN, WBISHOP};
constexpr int THREE_PIECE_TABLES = 126;
constexpr int TABLE_FILES = 1 + THREE_PIECE_TABLES;

void generate_two(int w, int b) {
    const int table = stb_pair_index[stb_type[w]][stb_type[b]];
    if (table < 0) return;
    std::printf("Generating %c vs %c ", stb_letters[w], stb_letters[b]);
    build_two_piece(w, b + 1, stb_two_piece + table * STB_TWO_SIZE);
}

// Writes one table file; 0 when it could not be written, with the file and
// the reason printed.
int save_table(const char* name, const signed char* data, int size, int block) {
    errno = 0;
    if (stb_write_table(name, data, size, block) == 1) return 1;
    std::printf("Error writing %s: %s\n", name, errno ? std::strerror(errno) : "unknown error");
    return 0;
}

void say_no_memory() {
    std::printf("Cannot generate the suicide endgame tables: their memory could not be allocated.\n");
}

// A three-piece table's pieces as white codes: the single piece, then the pair.
struct Material {
    int x, y, z;
};

// Builds one three-piece table (memory permitting: std::bad_alloc passes
// through) and writes its file; 0 when the file could not be written.
int generate_three(const Material& m, signed char* buffer) {
    std::printf("Generating %c vs %c+%c ", stb_letters[m.x], stb_letters[m.y], stb_letters[m.z]);
    const int key = three_piece_key(m.x, m.y, m.z);
    stb_forget_table(key);
    stb_build_key = key;
    stb_build_table = buffer;
    if (stb_plain_build) build_three_piece_plain(m.x, m.y + 1, m.z + 1, buffer);
    else build_three_piece(m.x, m.y + 1, m.z + 1, buffer);
    char name[32];
    stb_three_piece_name(m.x, m.y, m.z, name, sizeof name);
    return save_table(name, buffer, STB_THREE_SIZE, 4096);
}

// Pairs of black pieces (as white codes) with type(first) <= type(second).
template <class F>
void for_each_pair(F&& visit) {
    for (int y : PIECE_ORDER)
        for (int z : PIECE_ORDER)
            if (stb_type[y] <= stb_type[z]) visit(y, z);
}

// The three-piece tables in the order of generation, which puts every table
// a promotion leads to before the tables that need it.
int three_piece_order(Material* out) {
    int n = 0;
    for (int x : PIECE_ORDER) for_each_pair([&](int y, int z) { out[n++] = {x, y, z}; });
    for_each_pair([&](int y, int z) { out[n++] = {WPAWN, y, z}; });
    for (int x : PIECE_ORDER)
        for (int z : PIECE_ORDER) out[n++] = {x, WPAWN, z};
    for (int z : PIECE_ORDER) out[n++] = {WPAWN, WPAWN, z};
    for (int x : PIECE_ORDER) out[n++] = {x, WPAWN, WPAWN};
    out[n++] = {WPAWN, WPAWN, WPAWN};
    return n;
}

// The three-piece tables in order, each written before the next is built;
// returns the number of files written, stopping at the first table that
// cannot be built or written (the tables after it may need it).
int build_all_three(signed char* buffer) {
    Material order[THREE_PIECE_TABLES];
    const int n = three_piece_order(order);
    int written = 0;
    try {
        while (written < n && generate_three(order[written], buffer)) written++;
    } catch (const std::bad_alloc&) {
        std::printf("\n");
        say_no_memory();
    }
    return written;
}

}  // namespace

void build_all_two_piece() {
    for (int w : PIECE_ORDER)
        for (int b : PIECE_ORDER) generate_two(w, b);
    for (int b : PIECE_ORDER) generate_two(WPAWN, b);
    generate_two(WPAWN, WPAWN);
    stb_two_valid = 1;
}

void build_egtb() {
    if (!stb_two_piece) {
        say_no_memory();
        return;
    }
    // Tables are written only into a directory of this working directory's
    // own, not through a link to another.
    struct stat st;
    if (::lstat("stb", &st) == 0 && S_ISLNK(st.st_mode)) {
        std::printf("Cannot write the suicide endgame tables in stb: it is a symbolic link.\n");
        return;
    }
    if (!writable_directory("stb")) {
        std::printf("Cannot write the suicide endgame tables in stb: %s.\n", std::strerror(errno));
        return;
    }
    stb_clear_cache();
    std::printf("Two-piece tables:\n");
    build_all_two_piece();
    int written = 0;
    if (save_table(STB_TWO_PIECE_FILE, stb_two_piece, STB_TWO_BYTES, STB_TWO_BYTES)) {
        written = 1;
        std::printf("Saved two-piece tables in %s\n", STB_TWO_PIECE_FILE);
        signed char* buffer = static_cast<signed char*>(std::malloc(STB_THREE_SIZE));
        if (buffer) written += build_all_three(buffer);
        else say_no_memory();
        std::free(buffer);
    }
    if (written == TABLE_FILES) std::printf("\nAll done: %d table files written.\n", written);
    else std::printf("Table generation stopped: %d of %d table files written.\n", written, TABLE_FILES);
    stb_build_key = -1;
    stb_build_table = nullptr;
    memo = ChildMemo();
    clear_board();
}
