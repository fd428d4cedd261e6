/*
 * Learns from play in two separate ways. learn_book walks back from the newest entry of
 * book_learn_keys and shifts the stored weight of up to seven book records by the game's outcome,
 * the two ratings and how often each was played. learn_position writes the current position with
 * its score into a ring file, and load_learned_positions hands such records on through
 * store_tt_learned. Both ring-file paths take a lock and then let read_learn_header reconcile the
 * header with the file's length before any slot is touched. A null entry in learn_files turns
 * position learning off for that rule set.
 */
#include "book/learn.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "book/binbook.h"
#include "platform/datadir.h"
#include "platform/fileio.h"
#include "platform/files.h"
#include "position/board.h"
#include "position/variants.h"
#include "position/zobrist.h"
#include "position/types.h"
#include "search/tt.h"

// Plain position hashes; learn_book combines each with the side at the same index to get the
// database key.
uint32_t book_learn_keys[BOOK_LEARN_MAX];
int book_learn_sides[BOOK_LEARN_MAX];
int book_learn_count;
int own_rating = 2000, opp_rating = 2000;
FILE* learn_files[LEARN_FILES];

namespace {

// Weight of a book position by recency, most recent first.
constexpr int LEARN_DEPTH = 7;
const float LEARN_FACTORS[LEARN_DEPTH] = {1.0f, 0.5f, 0.25f, 0.12f, 0.08f, 0.05f, 0.03f};

// Another engine holding the BinBook (a probe, a build) is waited for this
// long before learning gives up.
constexpr int BOOK_LOCK_TRIES = 150;
// With 150 tries this makes about three seconds in all.
constexpr int BOOK_LOCK_WAIT_MS = 20;

// Records read per chunk while loading.
constexpr int LOAD_CHUNK = 256;

// Shifts fix the byte order, so the files do not depend on the host's.
void put_u32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
// overflow on << 24.
uint32_t get_u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t get_i32(const unsigned char* p) { return static_cast<int32_t>(get_u32(p)); }

// Slots count from 1: slot 1 is at 8, slot 2 at 28, slot 49999 at 999968.
long slot_offset(int slot) {
    return LEARN_HEADER_SIZE + static_cast<long>(LEARN_RECORD_SIZE) * (slot - 1);
}

// Hands a record to the table; 0 when it is not one the engine writes.
int apply_record(const unsigned char* r) {
    // learn_position zero-fills its record and sets only bytes 0, 4 and 8 to 19, so these must be
    // zero.
    if (r[1] | r[2] | r[3] | r[5] | r[6] | r[7]) return 0;
    int32_t score = get_i32(r + 16);
    if (score > MATE || score < -MATE) return 0;
    int depth = r[0] & 0x7f;
    // Sign-extends the 7-bit depth: -1 is stored as 0x7f, has bit 0x40 set, and 127 - 128 gives -1
    // again. Depths outside -64..63 do not survive the round trip.
    if (depth & 0x40) depth -= 0x80;
    store_tt_learned(score, get_u32(r + 8), get_u32(r + 12), r[0] >> 7, r[4], depth);
    return 1;
}

// Opens the BinBook for writing; gdbm's own lock keeps out a second engine,
// so a book held by one is waited for a little.
GDBM_FILE open_book_writer(const char* name, char* why, size_t why_size) {
    for (int tries = 0;; tries++) {
        // Cleared on each try, so that an old lock error is not mistaken for a new one when the
        // open fails before gdbm is reached.
        gdbm_errno = GDBM_NO_ERROR;
        GDBM_FILE db = open_binbook(name, GDBM_WRITER, why, why_size);
        if (db || gdbm_errno != GDBM_CANT_BE_WRITER || tries >= BOOK_LOCK_TRIES) return db;
        sleep_ms(BOOK_LOCK_WAIT_MS);
    }
}

// The order must match the numbers learn_file_index returns.
const char* const LEARN_FILE_NAMES[LEARN_FILES] = {"standard.lrn", "bug.lrn", "suicide.lrn", "losers.lrn"};

// A learning file whose last write failed, said once until one succeeds.
int write_failure_said[LEARN_FILES];

double rating_factor(int outcome) {
    // Column of the table: 0 when the engine is rated higher, 1 when equal, 2 when lower. A draw
    // thus costs the stronger engine 0.3 and earns the weaker one 0.3.
    const int cmp = own_rating > opp_rating ? 0 : own_rating == opp_rating ? 1 : 2;
    static const double R[3][3] = {
        {-0.5, -0.5, -0.25},  // lost
        {0.25, 0.5, 0.5},     // won
        {-0.3, -0.3, 0.3},    // draw
    };
    if (outcome < 0 || outcome > 2) return 0.0;
    return R[outcome][cmp];
}

}  // namespace

const char* learn_file_name(int index) { return LEARN_FILE_NAMES[index]; }

int learn_file_index() {
    switch (variant) {
    case NORMAL: return 0;
    case SUICIDE: return 2;
    case LOSERS: return 3;
    default: return 1;
    }
}

LearnHeader read_learn_header(FILE* f) {
    LearnHeader h = {0, 0, 0, 0};
    long size = file_size(f);
    if (size < 0) return h;
    h.readable = 1;
    // Too short for a header still counts as readable, so learn_position can start a new file at
    // slot 1.
    if (size < LEARN_HEADER_SIZE) return h;
    long whole = (size - LEARN_HEADER_SIZE) / LEARN_RECORD_SIZE;
    const int complete = whole > LEARN_SLOTS ? LEARN_SLOTS : static_cast<int>(whole);
    unsigned char b[LEARN_HEADER_SIZE];
    if (!read_at(f, 0, b, sizeof b)) {
        h.readable = 0;
        return h;
    }
    int stored = get_i32(b), last = get_i32(b + 4);
    if (stored < 0 || stored > LEARN_STORED_MAX || last < 0 || last > LEARN_SLOTS || last > stored) {
        stored = last = complete;
    } else if (last > complete) {
        // Cut short: the records past the end are gone, go on after the rest.
        stored = last = complete;
    } else if (stored < LEARN_SLOTS && stored > complete) {
        // Here last still lies within the file, so only the count shrinks and the write position
        // stays.
        stored = complete;
    }
    h.stored = stored;
    h.last = last;
    // stored can reach 50000 although the ring has 49999 slots, so the smaller of the two bounds
    // the loading.
    h.usable = stored < complete ? stored : complete;
    return h;
}

void learn_position(int score, int best, int depth) {
    std::printf("Learning score: %d  best: %d  depth:%d  hash: %X\n", score, best, depth, hash);
    const int index = learn_file_index();
    FILE* f = learn_files[index];
    if (!f) return;
    unsigned char r[LEARN_RECORD_SIZE] = {};
    // Bit 7 marks black to move, the low seven bits hold the depth; apply_record takes them apart
    // again.
    r[0] = static_cast<unsigned char>((depth & 0x7f) | (white_to_move ? 0 : 0x80));
    r[4] = static_cast<unsigned char>(best);
    put_u32(r + 8, hash);
    put_u32(r + 12, hold_hash);
    put_u32(r + 16, static_cast<uint32_t>(score));

    const int locked = lock_file(f, 1);
    LearnHeader h = read_learn_header(f);
    const int stored = h.stored < LEARN_STORED_MAX ? h.stored + 1 : LEARN_STORED_MAX;
    // After slot 49999 the ring goes on at slot 1, overwriting the oldest record, while stored
    // stops at 50000.
    const int last = h.last + 1 > LEARN_SLOTS ? 1 : h.last + 1;
    // The record first: until the header names it, it is not counted.
    errno = 0;
    int written = h.readable && write_at(f, slot_offset(last), r, sizeof r);
    if (written) {
        unsigned char b[LEARN_HEADER_SIZE];
        put_u32(b, static_cast<uint32_t>(stored));
        put_u32(b + 4, static_cast<uint32_t>(last));
        written = write_at(f, 0, b, sizeof b);
    }
    // Saved before unlock_file and printf can change it. It is still 0 when no write was tried
    // because the header could not be read, which selects the other message.
    const int err = errno;
    if (locked) unlock_file(f);
    if (!written && !write_failure_said[index]) {
        std::printf("Cannot write to the learning file %s (%s): positions are not learned until it can be.\n",
                    LEARN_FILE_NAMES[index], err ? std::strerror(err) : "it cannot be read");
    }
    write_failure_said[index] = !written;
}

void load_learned_positions() {
    FILE* f = learn_files[learn_file_index()];
    if (!f) return;
    const int locked = lock_file(f, 0);
    const LearnHeader h = read_learn_header(f);
    unsigned char buf[LOAD_CHUNK * LEARN_RECORD_SIZE];
    for (int done = 0; done < h.usable;) {
        const int n = h.usable - done < LOAD_CHUNK ? h.usable - done : LOAD_CHUNK;
        // Slot order is not age order: once the ring has wrapped, the newest records sit in the
        // low slots and are handed over first. A failed read ends the loading but keeps the chunks
        // already applied.
        if (!read_at(f, slot_offset(done + 1), buf, static_cast<size_t>(n) * LEARN_RECORD_SIZE)) break;
        for (int i = 0; i < n; i++) apply_record(buf + i * LEARN_RECORD_SIZE);
        done += n;
    }
    if (locked) unlock_file(f);
}

void learn_book(int outcome) {
    if (book_learn_count <= 0 || rules().partner_board) return;
    // A book linked to the installed data is copied before it is written.
    if (!own_copy(binbook_name(variant))) {
        std::printf("Cannot copy %s to write it, not learning.\n", binbook_name(variant));
        return;
    }
    char why[160];
    GDBM_FILE db = open_book_writer(binbook_name(variant), why, sizeof why);
    if (!db) {
        if (errno == ENOENT) std::printf("No BinBook found, not learning.\n");
        else std::printf("BinBook %s %s, not learning.\n", binbook_name(variant), why);
        return;
    }
    const int count = book_learn_count < BOOK_LEARN_MAX ? book_learn_count : BOOK_LEARN_MAX;
    const double R = rating_factor(outcome);
    for (int k = 0; k < LEARN_DEPTH && k < count; k++) {
        const int i = count - 1 - k;
        const uint32_t key = binbook_key(book_learn_keys[i], book_learn_sides[i]);
        BookEntry e{};
        // A missing position skips only itself; older ones are still tried with their own factor.
        if (!fetch_book_entry(db, key, &e)) {
            std::printf("No hit in hashed book, not learning.\n");
            continue;
        }
        const double f = static_cast<double>(LEARN_FACTORS[k]) * R;
        const uint32_t n = e.played + static_cast<uint32_t>(e.learned);
        const double nf = static_cast<double>(n) * f;
        // A product below 1 would truncate to no change, so ten times the factor is used instead:
        // n = 3 and f = 0.125 give 0.375, hence a step of trunc(1.25) = 1. With n = 24 and f = 0.5
        // the step is 12.
        const long long delta = static_cast<long long>(std::fabs(nf) < 1.0 ? std::trunc(10.0 * f) : std::trunc(nf));
        const long long updated = static_cast<long long>(e.learned) + delta;
        // A weight that no longer fits its 32 bits is left as it is too.
        if (std::llabs(updated) >= 5LL * e.played || updated > INT32_MAX || updated < INT32_MIN) continue;
        std::printf("Learning opening %lu, played %lu, old score %ld, new score %ld\n",
                    static_cast<unsigned long>(book_learn_keys[i]), static_cast<unsigned long>(e.played),
                    static_cast<long>(e.learned), static_cast<long>(updated));
        e.learned = static_cast<int32_t>(updated);
        store_book_entry(db, key, e, GDBM_REPLACE);
    }
    gdbm_close(db);
}
