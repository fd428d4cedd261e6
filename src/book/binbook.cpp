/*
 * Builds a gdbm opening book from a PGN file and picks moves from it during play. A build replays
 * the games on the engine's own board, counts the position after each accepted move up to a ply
 * limit, weeds out entries with a stored count below 3, and renames the finished temporary file
 * over the old book. A probe tries the moves on the board, looks up the positions they lead to and
 * draws one move by weight. Both work on the global board, hash and ply, so a probe takes its
 * trial moves back and restores ply, while a successful build ends by setting up a new game.
 */
#include "book/binbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "book/learn.h"
#include "book/textbook.h"
#include "eval/eval.h"
#include "platform/files.h"
#include "platform/input.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"
#include "position/zobrist.h"
#include "search/tt.h"

// Stays set from the first failed write until the next build starts. It stops the reading of games
// and the weeding passes, and keeps the new file from replacing the old book.
int binbook_write_failed;
// Counts from 1 within a build; the message about an illegal move uses it to tell which game was
// at fault.
int pgn_game_number;

namespace {

// One counter byte per slot, indexed by key % keycache_size and never raised above 2. A size of 0
// means there is no cache and every position goes straight to the database.
unsigned char* keycache;
size_t keycache_size;

// gdbm's reason for its last failure, with the system's when it has one.
void gdbm_reason(char* why, size_t size) {
    // Saved before any other call can change it.
    const int err = errno;
    if (gdbm_check_syserr(gdbm_errno) && err)
        std::snprintf(why, size, "%s: %s", gdbm_strerror(gdbm_errno), std::strerror(err));
    else
        std::snprintf(why, size, "%s", gdbm_strerror(gdbm_errno));
}

// Why the first failed database write of a build failed.
char write_failure[160];

// Keeps the text of the first failure only, so the flag must be tested before it is set; later
// failures are often mere consequences.
void note_write_failure() {
    if (!binbook_write_failed) gdbm_reason(write_failure, sizeof write_failure);
    binbook_write_failed = 1;
}

// The datum points into the caller's buffer, which must hold 4 bytes and stay alive until the gdbm
// call is done.
datum key_datum(unsigned char* bytes, uint32_t key) {
    encode_book_key(key, bytes);
    datum d;
    d.dptr = reinterpret_cast<char*>(bytes);
    d.dsize = 4;
    return d;
}

// ---- PGN movetext ----

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads a token up to a blank or the end of the file; keeps at most
// PGN_TOKEN_SIZE - 1 characters of it. A comment or variation opening right
// after the token is pushed back.
void read_token(FILE* pgn, char* token, int first) {
    // The caller has already consumed the first character, so it is passed in rather than read
    // again.
    int n = 0;
    token[n++] = static_cast<char>(first);
    for (int c; (c = std::fgetc(pgn)) != EOF;) {
        if (is_blank(c)) break;
        if (c == '{' || c == '(' || c == ';') {
            std::ungetc(c, pgn);
            break;
        }
        // The tail of an overlong token is still consumed, so it cannot be taken for another
        // token.
        if (n < PGN_TOKEN_SIZE - 1) token[n++] = static_cast<char>(c);
    }
    token[n] = '\0';
}

// Skips a "{ }" or "[ ]" section opened by open, brackets and braces nesting
// within each other. Returns 0 at the end of the file.
int skip_section(FILE* pgn, int open) {
    // The opening character is already consumed and counts as one open level. In "{a [b] c}" the
    // brackets go 0, 1, 0 while braces stay at 1, so only the final "}" ends the section.
    int braces = open == '{', brackets = open == '[';
    for (int c; (c = std::fgetc(pgn)) != EOF;) {
        if (c == '{') braces++;
        else if (c == '}') braces--;
        else if (c == '[') brackets++;
        else if (c == ']') brackets--;
        if (braces <= 0 && brackets <= 0) return 1;
    }
    return 0;
}

// Skips a "( )" variation, nested ones and comments inside included.
int skip_variation(FILE* pgn) {
    // Starts at 1 for the parenthesis the caller consumed: "(a (b) c)" goes 1, 2, 1, 0. Comments
    // are skipped whole, so parentheses inside them do not count.
    int depth = 1;
    for (int c; (c = std::fgetc(pgn)) != EOF;) {
        if (c == '(') depth++;
        else if (c == ')' && --depth == 0) return 1;
        else if (c == '{' && !skip_section(pgn, c)) return 0;
    }
    return 0;
}

// TOKEN_GAME_OVER covers a move that cannot be matched, an illegal one and the ply limit; in each
// case add_pgn_game drops the rest of the game.
enum TokenResult { TOKEN_PLAYED, TOKEN_GAME_OVER };

}  // namespace

// On failure returns null with the reason in why. Callers also look at errno to tell a book that
// does not exist (ENOENT) from one that cannot be used.
GDBM_FILE open_binbook(const char* name, int mode, char* why, size_t why_size) {
    const int fd = mode == GDBM_READER ? open_regular_file(name, O_RDONLY, why, why_size)
                                       : open_in_place(name, 0, why, why_size);
    if (fd < 0) return nullptr;
    // GDBM_CLOERROR makes gdbm close the descriptor when the open fails, so it must not be closed
    // again here.
    GDBM_FILE db = gdbm_fd_open(fd, name, BINBOOK_BLOCK_SIZE, mode | GDBM_CLOERROR, nullptr);
    if (!db) {
        char reason[120];
        gdbm_reason(reason, sizeof reason);
        std::snprintf(why, why_size, "is not readable (%s)", reason);
        // Set last, so that a damaged book is not mistaken for an absent one.
        errno = EINVAL;
    }
    return db;
}

namespace {

// Plays the move written as token; ends the game when no move has that text.
TokenResult play_token(const char* token, GDBM_FILE db, int* plies) {
    Move list[MAX_MOVES];
    gen_moves(list);
    const int count = num_moves;
    // Taken before the move is made, because check_legal is given the state of check from before
    // the move.
    const int checked = in_check();
    const int found = find_san_move(token, list, count, checked);
    if (found < 0) {
        std::printf("No move match! -%s-\n", token);
        return TOKEN_GAME_OVER;
    }
    make_move(list, found);
    if (!check_legal(list, found, checked)) {
        // An illegal move would leave a broken position for the rest of the game.
        std::printf("Illegal move from PGN!\n");
        std::printf("Game: %d Move: %s\n", pgn_game_number, token);
        unmake_move(list, found);
        return TOKEN_GAME_OVER;
    }
    // The game continues from here: the move stays made at the game level,
    // with the piece list renumbered as after every game move.
    ply = 0;
    rebuild_piece_list();
    *plies += 1;
    // Tested before the position is added: the move numbered BINBOOK_MAX_PLIES is still recorded,
    // the one after it ends the game.
    if (*plies > BINBOOK_MAX_PLIES) return TOKEN_GAME_OVER;
    // Records the position after the move, so the initial position is not added at the start of a
    // game.
    add_book_position(db);
    return TOKEN_PLAYED;
}

// The bracket is pushed back so that read_pgn_headers sees the complete tag.
void skip_to_next_game(FILE* pgn) {
    for (int c; (c = std::fgetc(pgn)) != EOF;) {
        if (c == '[') {
            std::ungetc(c, pgn);
            return;
        }
    }
}

// ---- building ----

int read_answer(char* buf, int size) {
    // At the end of input the buffer becomes an empty string, which the callers handle like an
    // empty answer.
    if (!read_line(stdin, buf, size)) {
        buf[0] = '\0';
        return 0;
    }
    return 1;
}

// The typed KeyCache size, or 0 when it is not a number from 1 to UINT32_MAX.
unsigned long parse_keycache_size(const char* text) {
    while (*text == ' ' || *text == '\t') text++;
    // strtoull accepts a sign and would turn "-1" into a huge number, so a digit is required
    // first.
    if (!is_digit(*text)) return 0;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    while (*end == ' ' || *end == '\t') end++;
    // errno catches values too large for strtoull, and *end catches trailing text: "64 " gives 64,
    // while "64k" and "4294967296" give 0.
    if (errno || *end || v == 0 || v > 0xffffffffull) return 0;
    return static_cast<unsigned long>(v);
}

// Ends the whole process. A null temp_name means that there is no temporary file to remove yet.
[[noreturn]] void fail_build(const char* message, const char* temp_name) {
    std::printf("%s", message);
    if (temp_name) std::remove(temp_name);
    std::exit(1);
}

// Each round reads the tags and then the moves of one game. A read error or a failed write ends
// the loop as the end of the file does, so the caller has to check for both afterwards.
void read_pgn_games(FILE* pgn, GDBM_FILE db) {
    pgn_game_number = 0;
    while (!std::feof(pgn) && !std::ferror(pgn) && !binbook_write_failed) {
        pgn_game_number += 1;
        read_pgn_headers(pgn);
        add_pgn_game(pgn, db);
    }
}

}  // namespace

// The side to move goes into the key as 0 for white and 1 for black, along with the position hash.
uint32_t binbook_key() { return binbook_key(hash, white_to_move ? 0 : 1); }

// Lowest byte first whatever the machine's own order, so the book file does not depend on it:
// 0x12345678 becomes 78 56 34 12.
void encode_book_key(uint32_t key, unsigned char out[4]) {
    for (int i = 0; i < 4; i++) out[i] = static_cast<unsigned char>(key >> (8 * i));
}

// Two little-endian 32-bit fields, the play count and then the learned value. The signed value
// passes through uint32_t, so played 2 and learned -1 become 02 00 00 00 ff ff ff ff.
void encode_book_entry(const BookEntry& e, unsigned char out[BOOK_ENTRY_BYTES]) {
    const uint32_t learned = static_cast<uint32_t>(e.learned);
    for (int i = 0; i < 4; i++) {
        out[i] = static_cast<unsigned char>(e.played >> (8 * i));
        out[4 + i] = static_cast<unsigned char>(learned >> (8 * i));
    }
}

// A record of the wrong size is refused and leaves *e untouched.
int decode_book_entry(const void* bytes, int size, BookEntry* e) {
    if (!bytes || size != BOOK_ENTRY_BYTES) return 0;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    uint32_t played = 0, learned = 0;
    for (int i = 0; i < 4; i++) {
        played |= static_cast<uint32_t>(b[i]) << (8 * i);
        learned |= static_cast<uint32_t>(b[4 + i]) << (8 * i);
    }
    e->played = played;
    e->learned = static_cast<int32_t>(learned);
    return 1;
}

// Returns 0 for an absent key, a gdbm error and a malformed record alike; a caller that must tell
// them apart clears gdbm_errno beforehand, as probe_binbook does.
int fetch_book_entry(GDBM_FILE db, uint32_t key, BookEntry* e) {
    unsigned char kb[4];
    datum value = gdbm_fetch(db, key_datum(kb, key));
    if (!value.dptr) return 0;
    int ok = decode_book_entry(value.dptr, value.dsize, e);
    // gdbm_fetch returns memory from malloc that belongs to the caller.
    std::free(value.dptr);
    return ok;
}

// Passes on gdbm_store's result: 0 when stored, 1 when GDBM_INSERT meets an existing key, negative
// on an error.
int store_book_entry(GDBM_FILE db, uint32_t key, const BookEntry& e, int flag) {
    unsigned char kb[4];
    unsigned char vb[BOOK_ENTRY_BYTES];
    encode_book_entry(e, vb);
    datum value;
    value.dptr = reinterpret_cast<char*>(vb);
    value.dsize = BOOK_ENTRY_BYTES;
    return gdbm_store(db, key_datum(kb, key), value, flag);
}

// Variants without a case of their own share one file name.
const char* binbook_name(Variant v) {
    switch (v) {
    case NORMAL: return "nbook.bin";
    case SUICIDE: return "sbook.bin";
    case LOSERS: return "lbook.bin";
    default: return "zbook.bin";
    }
}

// Replaces any earlier cache. A size of 0 leaves the cache off and returns 0, the same result as a
// failed allocation.
int set_keycache(size_t size) {
    free_keycache();
    if (size == 0) return 0;
    // calloc matters here: every slot has to start as unseen.
    keycache = static_cast<unsigned char*>(std::calloc(size, 1));
    keycache_size = keycache ? size : 0;
    return keycache != nullptr;
}

void free_keycache() {
    std::free(keycache);
    keycache = nullptr;
    keycache_size = 0;
}

// Keeps rare positions out of the database. With a cache, the first two hits on a slot only raise
// its counter, the third inserts a count of 2 and the fourth makes it 3, the least that weeding
// keeps. Keys that share a slot share its counter, so a rare position may get in early, but it
// enters with 2 and needs another hit to survive.
void add_book_position(GDBM_FILE db) {
    const uint32_t key = binbook_key();
    if (keycache_size) {
        unsigned char& seen = keycache[key % keycache_size];
        if (seen < 2) {
            seen++;
            return;
        }
    }
    int r = store_book_entry(db, key, BookEntry{2, 0}, GDBM_INSERT);
    // The key is already there, so its count is read, raised and written back with the learned
    // value unchanged.
    if (r == 1) {
        BookEntry e{};
        if (fetch_book_entry(db, key, &e)) {
            e.played += 1;
            r = store_book_entry(db, key, e, GDBM_REPLACE);
        }
    }
    if (r < 0) note_write_failure();
}

// Leaves the first character that is neither blank nor the start of a tag for add_pgn_game.
void read_pgn_headers(FILE* pgn) {
    for (int c; (c = std::fgetc(pgn)) != EOF;) {
        if (is_blank(c)) continue;
        if (c != '[') {
            std::ungetc(c, pgn);
            return;
        }
        // A tag, read and dropped up to its "]".
        int n = 0;
        // The bound on n keeps a tag that is never closed from swallowing the rest of the file.
        while ((c = std::fgetc(pgn)) != EOF && c != ']' && ++n < PGN_TOKEN_SIZE) {
        }
        if (c == EOF) return;
    }
}

// Replays one game from the initial position. A plain return means that the file has ended or that
// the next game's "[" is already pushed back; a break means that the rest of this game still has
// to be skipped.
void add_pgn_game(FILE* pgn, GDBM_FILE db) {
    init_game();
    // The book keys are derived from hash, so it must match the fresh board before the first move
    // is played.
    compute_hash();
    ply = 0;
    std::printf(".");
    int plies = 0;
    char token[PGN_TOKEN_SIZE];
    bool line_start = true;
    for (;;) {
        int c = std::fgetc(pgn);
        if (c == EOF) return;
        // Holds whether the current character begins a line; line_start is then updated for the
        // next one.
        const bool at_line_start = line_start;
        line_start = c == '\n';
        if (is_blank(c)) continue;
        // A game without a result: the tags of the next game begin a line.
        if (c == '[' && at_line_start) {
            std::ungetc(c, pgn);
            return;
        }
        if (c == '{' || c == '[') {
            if (!skip_section(pgn, c)) return;
            continue;
        }
        if (c == '(') {
            if (!skip_variation(pgn)) return;
            continue;
        }
        if (c == ';') {  // comment to the end of the line
            while ((c = std::fgetc(pgn)) != EOF && c != '\n') {
            }
            if (c == EOF) return;
            line_start = true;
            continue;
        }
        if (c == '$') {  // numeric annotation glyph
            while ((c = std::fgetc(pgn)) != EOF && is_digit(c)) {
            }
            if (c == EOF) return;
            // The character after the glyph's digits may open a move, a comment or a variation, so
            // it goes back.
            std::ungetc(c, pgn);
            continue;
        }
        if (c == '*') break;
        if (is_digit(c)) {
            // A second character tells a move number from a result or castling. "12." is dropped
            // up to its dot and "1." leaves just the dot, while "1-0" and "1/2-1/2" reach the
            // break below.
            int next = std::fgetc(pgn);
            if (is_digit(next)) {
                while ((c = std::fgetc(pgn)) != EOF && c != '.') {
                }
                if (c == EOF) return;
                continue;
            }
            if (next == '.') {
                std::ungetc(next, pgn);
                continue;
            }
            // "0-0" and "0-0-0" are castling; any other digit starts a result.
            if (c == '0' && next == '-') {
                int third = std::fgetc(pgn);
                if (third == '0') {
                    // For "0-0-0" the first "0-" is consumed, the token becomes "0-0" and the
                    // prefix is put back in front. "0-1" has a third character of 1 and ends the
                    // game instead.
                    read_token(pgn, token, third);
                    char castle[PGN_TOKEN_SIZE + 2];
                    std::snprintf(castle, sizeof castle, "0-%s", token);
                    if (play_token(castle, db, &plies) == TOKEN_GAME_OVER) break;
                    continue;
                }
            }
            break;
        }
        if (is_letter(c)) {
            read_token(pgn, token, c);
            if (play_token(token, db, &plies) == TOKEN_GAME_OVER) break;
            continue;
        }
        // Move number dots, stray parentheses and other characters.
    }
    skip_to_next_game(pgn);
}

// Returns the number of positions kept, 0 for an empty book or -1 after a failed write. Deleting
// during a gdbm walk can rearrange the table so that the walk misses keys, so passes repeat until
// one deletes nothing; that last pass also gives the true count.
long weed_binbook(GDBM_FILE db) {
    long remaining = 0;
    for (;;) {
        int deleted = 0;
        remaining = 0;
        datum key = gdbm_firstkey(db);
        while (key.dptr) {
            // The next key is fetched while the current one still exists, since gdbm_nextkey needs
            // it to find its place.
            datum next = gdbm_nextkey(db, key);
            remaining++;
            datum value = gdbm_fetch(db, key);
            BookEntry e{};
            // Missing or malformed records are dropped together with those of a low count.
            bool keep = value.dptr && decode_book_entry(value.dptr, value.dsize, &e) && e.played >= 3;
            std::free(value.dptr);
            if (!keep) {
                if (gdbm_delete(db, key) == 0) deleted++;
                else note_write_failure();
            }
            std::free(key.dptr);
            key = next;
        }
        std::printf("Weeded %d moves.\n", deleted);
        if (deleted == 0 || binbook_write_failed) break;
    }
    std::printf("%ld unique positions.\n", remaining);
    // An empty or failed book is not kept: nothing to compact.
    if (binbook_write_failed) return -1;
    if (remaining == 0) return 0;
    std::printf("Reorganizing BinBook.\n");
    // gdbm does not shrink its file when records are deleted; reorganizing rewrites it without the
    // gaps.
    if (gdbm_reorganize(db) != 0) {
        note_write_failure();
        return -1;
    }
    std::printf("Done.\n");
    return remaining;
}

// Returns 1 when the new book is in place. With may_return set, failures to open the PGN file or
// create the new book return 0; from the key cache allocation on, a failure ends the process,
// because the hash and eval caches are already freed.
int build_binbook(int may_return) {
    char answer[LINE_SIZE];
    std::printf("\nName of PGN book: ");
    read_answer(answer, sizeof answer);
    char why[160];
    FILE* pgn = answer[0] ? open_data_file(answer, why, sizeof why) : nullptr;
    // An empty answer never reaches open_data_file, so errno is consulted only after a real
    // attempt.
    if (!pgn && answer[0] && errno != ENOENT) {
        // There, but no file to read (a directory, a FIFO, no permission).
        char message[LINE_SIZE + 200];
        std::snprintf(message, sizeof message, "PGN book %s %s; no book built.\n", answer, why);
        if (!may_return) fail_build(message, nullptr);
        std::printf("%s", message);
        return 0;
    }
    if (!pgn) {
        if (!may_return) fail_build("PGN book not found!\n", nullptr);
        std::printf("PGN book not found: %s\n", answer);
        return 0;
    }

    const char* book = binbook_name(variant);
    char temp_name[64];
    // Without the process number this is the common beginning of the temporary names, such as
    // "sbook.bin.new." for suicide.
    std::snprintf(temp_name, sizeof temp_name, "%s.new.", book);
    const int orphans = remove_orphans(temp_name);
    if (orphans) std::printf("Removed %d unfinished book file(s) left by stopped builds.\n", orphans);
    std::snprintf(temp_name, sizeof temp_name, "%s.new.%ld", book, static_cast<long>(getpid()));
    // A new file of this process's own, never one that stood at that name.
    const int fd = create_new_file(temp_name, 0664, why, sizeof why);
    GDBM_FILE db = fd < 0 ? nullptr
                          : gdbm_fd_open(fd, temp_name, BINBOOK_BLOCK_SIZE, GDBM_NEWDB | GDBM_FAST | GDBM_CLOERROR,
                                         nullptr);
    if (fd >= 0 && !db) {
        char reason[120];
        gdbm_reason(reason, sizeof reason);
        std::snprintf(why, sizeof why, "cannot be written (%s)", reason);
    }
    if (!db) {
        char message[LINE_SIZE + 200];
        std::snprintf(message, sizeof message, "Error opening binbook: %s %s.\n", temp_name, why);
        // Removed only if this process created it; otherwise the name may belong to another file.
        if (fd >= 0) std::remove(temp_name);
        if (!may_return) fail_build(message, nullptr);
        std::printf("%s", message);
        std::fclose(pgn);
        return 0;
    }

    std::printf("\nSize of KeyCache (bytes): ");
    read_answer(answer, sizeof answer);
    unsigned long size = parse_keycache_size(answer);
    // An unusable answer is replaced by the default rather than asked for again.
    if (size == 0) {
        size = DEFAULT_KEYCACHE_SIZE;
        std::printf("The KeyCache size must be a whole number from 1 to 4294967295; using %lu.\n", size);
    }

    std::printf("Freeing hash and eval cache\n");
    // Makes room for the key cache, which may be up to 4 GiB; both tables are allocated again at
    // the end.
    free_tt();
    free_ecache();
    std::printf("Allocating keycache\n");
    if (!set_keycache(size)) {
        gdbm_close(db);
        fail_build("Not enough RAM!\n", temp_name);
    }

    binbook_write_failed = 0;
    std::printf("Building");
    read_pgn_games(pgn, db);
    // Must be read before fclose, because the reading loop ends in the same way for an error and
    // for the end of the file.
    const bool read_failed = std::ferror(pgn) != 0;
    // The counters matter only while positions are being added, so their memory is released before
    // weeding.
    free_keycache();
    std::printf("\nWeeding book moves.\n");
    long positions = binbook_write_failed ? -1 : weed_binbook(db);
    std::fclose(pgn);
    // Closing can fail as well, and that has to be known before the file may replace the old book.
    if (gdbm_close(db) != 0) note_write_failure();
    if (read_failed) fail_build("Error reading the PGN file; the old book is kept.\n", temp_name);
    if (binbook_write_failed) {
        char message[sizeof write_failure + 64];
        std::snprintf(message, sizeof message, "Error writing binbook (%s); the old book is kept.\n", write_failure);
        fail_build(message, temp_name);
    }
    // A PGN file of nothing but garbage must not wipe out a good book.
    if (positions == 0) fail_build("No book positions in the PGN file; the old book is kept.\n", temp_name);
    // The last step on the file, after it is closed and checked, so the old book stays in place
    // until a complete one takes its name. Both names are in the same directory, as rename cannot
    // cross file systems.
    if (std::rename(temp_name, book) != 0) {
        char message[200];
        std::snprintf(message, sizeof message,
                      "Error writing binbook (%s cannot be renamed to %s: %s); the old book is kept.\n", temp_name,
                      book, std::strerror(errno));
        fail_build(message, temp_name);
    }

    // The replays used the board: a new game from the initial position, so
    // the engine does not take the last PGN game for its own.
    init_game();
    compute_hash();
    game_ply = 0;
    // The history restarts with the initial position as its first entry, in step with game_ply =
    // 0.
    hash_history[0] = hash;

    alloc_tt();
    alloc_ecache();
    return 1;
}

// Returns dummy_move when the book offers nothing. Every way out after ply is changed must close
// the database, take back the trial move and restore ply.
Move probe_binbook() {
    char why[160];
    GDBM_FILE db = open_binbook(binbook_name(variant), GDBM_READER, why, sizeof why);
    if (!db) {
        if (errno != ENOENT) std::printf("BinBook %s %s; no book move.\n", binbook_name(variant), why);
        else std::printf("No BinBook found.\n");
        return dummy_move;
    }
    const int saved_ply = ply;
    ply = 1;
    Move list[MAX_MOVES];
    int weight[MAX_MOVES];
    int candidate[MAX_MOVES];
    int found = 0;
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    for (int i = 0; i < count; i++) {
        make_move(list, i);
        if (!check_legal(list, i, checked)) {
            unmake_move(list, i);
            continue;
        }
        // One legal move for which is_draw() holds gives up the whole probe, whether or not that
        // move is in the book.
        if (is_draw()) {
            book_ply = 50;
            std::printf("Anti-book-rep-trick...\n");
            unmake_move(list, i);
            gdbm_close(db);
            ply = saved_ply;
            return dummy_move;
        }
        BookEntry e{};
        // gdbm_errno keeps its value from earlier calls, so it is cleared to let the test below
        // tell an absent key from a damaged file.
        gdbm_errno = GDBM_NO_ERROR;
        const int got = fetch_book_entry(db, binbook_key(), &e);
        if (!got && gdbm_errno != GDBM_NO_ERROR && gdbm_errno != GDBM_ITEM_NOT_FOUND) {
            // A damaged file (cut short, overwritten): gdbm cannot find its way.
            std::printf("BinBook %s is not readable (%s); no book move.\n", binbook_name(variant),
                        gdbm_strerror(gdbm_errno));
            unmake_move(list, i);
            gdbm_close(db);
            ply = saved_ply;
            return dummy_move;
        }
        if (got) {
            char text[MOVE_TEXT_SIZE];
            move_to_coord(text, list[i]);
            std::printf("Move %s: %ld times played, %d learned\n", text, static_cast<long>(e.played),
                        static_cast<int>(e.learned));
            // Added in 64 bits because the unsigned count plus the learned value may not fit in
            // 32. A negative learned value can push a move out: 5 played and -3 learned gives 2,
            // below the limit of 3.
            const int64_t w = static_cast<int64_t>(e.played) + e.learned;
            if (w >= 3) {
                candidate[found] = i;
                // Capped so that the weight fits in an int.
                weight[found] = w > 1000000000 ? 1000000000 : static_cast<int>(w);
                found++;
            }
        }
        unmake_move(list, i);
    }
    gdbm_close(db);
    std::printf("Book moves: raw: %d cut : %d\n", count, found);
    if (found == 0) {
        ply = saved_ply;
        return dummy_move;
    }
    int most = 0;
    for (int k = 0; k < found; k++)
        if (weight[k] > most) most = weight[k];
    // Starting from -1 lets the first candidate always be taken, so best is valid after the loop;
    // on equal scores the earlier move stays.
    int best = -1;
    double best_score = -1;
    for (int k = 0; k < found; k++) {
        double score = 0;
        // Moves with at most a fifteenth of the top weight score 0. With most = 60, a weight of 4
        // fails (15 * 4 is not above 60), while 5 passes and scores 5 plus a random part, which is
        // 81 when book_random() gives 32767. The top weight itself always passes, and 15.0 keeps
        // the product out of int range trouble.
        if (15.0 * weight[k] > most) score = weight[k] + static_cast<int64_t>(book_random() / 32767.0 * 1.35 * most);
        if (score > best_score) {
            best_score = score;
            best = k;
        }
    }
    const Move m = list[candidate[best]];
    // Played once more only to read the hash and side to move after the chosen move for the
    // learning list; once that list is full, further moves are not noted.
    make_move(list, candidate[best]);
    if (book_learn_count < BOOK_LEARN_MAX) {
        book_learn_keys[book_learn_count] = hash;
        book_learn_sides[book_learn_count] = white_to_move ? 0 : 1;
        book_learn_count++;
    }
    unmake_move(list, candidate[best]);
    ply = saved_ply;
    return m;
}

// Fills moves and entries in parallel, so both need room for max items, and returns how many were
// found, or -1 with the reason in why when the book cannot be opened.
int list_binbook_moves(Move* moves, BookEntry* entries, int max, char* why, size_t why_size) {
    GDBM_FILE db = open_binbook(binbook_name(variant), GDBM_READER, why, why_size);
    if (!db) return -1;
    const int saved_ply = ply;
    ply = 1;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    int found = 0;
    for (int i = 0; i < count && found < max; i++) {
        make_move(list, i);
        BookEntry e{};
        // Legality is tested first, so an illegal move is not looked up. Unlike in the probe, no
        // weight limit applies and moves with low or negative totals are listed too.
        if (check_legal(list, i, checked) && fetch_book_entry(db, binbook_key(), &e)) {
            moves[found] = list[i];
            entries[found] = e;
            found++;
        }
        // Runs for illegal and unknown moves as well, since each pass has made its move on the
        // board.
        unmake_move(list, i);
    }
    gdbm_close(db);
    ply = saved_ply;
    return found;
}
