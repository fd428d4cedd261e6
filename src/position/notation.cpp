/*
 * Writes moves as coordinate text (e2e4) and as standard algebraic text (Nf3+), reads typed text
 * back into a legal move, and words a reason when it refuses one. read_move tries match_move_text
 * for coordinates, then match_san_input; if both fail, explain_illegal_move chooses between the
 * coordinate and the SAN explainer. Legality is found by making a move on the global board,
 * testing it and taking it back, so the position changes during these calls and is restored before
 * they return. The generator's globals captures and num_moves are shared too: captures is saved
 * and put back, and counts are kept in locals.
 */
#include "position/notation.h"

#include <cstdio>
#include <cstring>

#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/variants.h"

namespace {

// Indexed by piece code, FRAME to EMPTY. Capitals are White's and small letters Black's, so a
// knight drop reads N@f3 for White and n@f3 for Black.
const char COORD_LETTER[] = "FPpNnKkRrQqBbE";
// Same index, but both colours share the capital letter.
const char SAN_LETTER[] = "FPPNNKKRRQQBBE";

// Squares and piece codes of a move that may not come from the generator.
int safe_square(int sq) { return sq >= 0 && sq < BOARD_SIZE ? sq : 0; }
// The bounds are the ends of the letter strings above, so a stray code prints as E instead of
// reading outside them.
int safe_piece(int p) { return p >= FRAME && p <= EMPTY ? p : EMPTY; }

char file_char(int sq) { return static_cast<char>('a' + file_of[safe_square(sq)] - 1); }
int rank_num(int sq) { return rank_of[safe_square(sq)]; }

int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Generates all moves (or captures only) of the side to move, leaving the
// generator's mode as it was.
int generate(Move* list, int captures_only) {
    // Saved because gen_moves can also set captures to 1 itself, where capturing is compulsory.
    int saved = captures;
    captures = captures_only;
    gen_moves(list);
    captures = saved;
    // The next generation overwrites num_moves, and move_to_san runs one for every call, so
    // callers must keep this returned count.
    return num_moves;
}

// Is move i of the list legal? (made and taken back)
int legal_in_list(const Move* list, int i, int was_in_check) {
    // The index must name a move generated in the current position. The take-back happens whatever
    // the verdict, so the board is the same before and after.
    make_move(list, i);
    int ok = check_legal(list, i, was_in_check);
    unmake_move(list, i);
    return ok;
}

int is_pawn(int p) { return p == WPAWN || p == BPAWN; }

}  // namespace

// Ordered like strcmp, with ASCII letters folded. E2E4 equals e2e4, while e7e8 against e7e8q gives
// 0 - 'q', a negative result, because the shorter text ends first.
int compare_nocase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && fold(*x) == fold(*y)) x++, y++;
    return fold(*x) - fold(*y);
}

// A from square of 0 marks a drop. Castling has no form of its own here: the king's two squares
// are written, as in e1g1.
void move_to_coord(char* buffer, const Move& m) {
    if (m.from == 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "%c@%c%d", COORD_LETTER[safe_piece(m.promoted)],
                      file_char(m.target), rank_num(m.target));
        return;
    }
    const char* promo = "";
    // The letter is small for both colours (e7e8n, e2e1n). Any nonzero code without a case of its
    // own is written as q.
    switch (m.promoted) {
        case 0: break;
        case WKNIGHT: case BKNIGHT: promo = "n"; break;
        case WROOK: case BROOK: promo = "r"; break;
        case WBISHOP: case BBISHOP: promo = "b"; break;
        case WKING: case BKING: promo = "k"; break;
        default: promo = "q"; break;
    }
    std::snprintf(buffer, MOVE_TEXT_SIZE, "%c%d%c%d%s", file_char(m.from), rank_num(m.from),
                  file_char(m.target), rank_num(m.target), promo);
}

// Looks m up in a fresh list by from, target and promoted, builds the text on the board as it
// stands, then makes the move to test its legality and to look for check or mate. The result is
// illg when m is not generated, is not legal, or ply is too close to MAX_PLY.
void move_to_san(char* buffer, const Move& m) {
    // Only a move the generator produces here is made: anything else cannot
    // be played safely and is illegal anyway.
    Move list[MAX_MOVES];
    // The move, and then replies to it, are made on top of the current ply, so some room must be
    // left below MAX_PLY.
    if (ply > MAX_PLY - 3) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    const int count = generate(list, 0);
    int index = -1;
    for (int i = 0; i < count; i++)
        if (list[i].from == m.from && list[i].target == m.target && list[i].promoted == m.promoted) {
            index = i;
            break;
        }
    if (index < 0) {
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    // From here the generated entry is used, not m: its castled and ep fields are filled in even
    // if the caller's are not.
    const Move& mv = list[index];
    const int was_in_check = in_check();
    const int f2 = file_char(mv.target), r2 = rank_num(mv.target);
    // This is 0 for en passant, whose target square is empty, so the pawn branch below tests mv.ep
    // as well.
    const int capture = board[mv.target] != EMPTY;
    char text[MOVE_TEXT_SIZE - 4];  // room for the suffix

    if (mv.from == 0) {
        std::snprintf(text, sizeof text, "%c@%c%d", SAN_LETTER[safe_piece(mv.promoted)], f2, r2);
    } else if (is_pawn(board[mv.from])) {
        char promo[3] = "";
        if (mv.promoted) {
            promo[0] = '=';
            promo[1] = SAN_LETTER[safe_piece(mv.promoted)];
        }
        if (!capture && !mv.ep) std::snprintf(text, sizeof text, "%c%d%s", f2, r2, promo);
        else std::snprintf(text, sizeof text, "%cx%c%d%s", file_char(mv.from), f2, r2, promo);
    } else if (mv.castled == 1 || mv.castled == 3) {
        std::snprintf(text, sizeof text, "O-O");
    } else if (mv.castled == 2 || mv.castled == 4) {
        std::snprintf(text, sizeof text, "O-O-O");
    } else {
        // The origin is added only if another piece of the same code can legally reach the target.
        // With knights on b1 and f3 the move b1 to d2 is Nbd2, but if the f3 knight is pinned it
        // is plain Nd2. Drops have no origin and are skipped.
        const int piece = board[mv.from];
        const char letter = SAN_LETTER[safe_piece(piece)];
        const char* x = capture ? "x" : "";
        int other = -1;
        for (int i = 0; i < count; i++) {
            const Move& o = list[i];
            if (o.target != mv.target || o.from == mv.from || o.from == 0 || board[o.from] != piece)
                continue;
            if (legal_in_list(list, i, was_in_check)) {
                other = i;
                break;
            }
        }
        // The file is the first choice; the rank is written when the rival stands on the same
        // file. With rooks on a1 and a5, moving the first to a3 gives R1a3.
        if (other < 0)
            std::snprintf(text, sizeof text, "%c%s%c%d", letter, x, f2, r2);
        else if (file_of[list[other].from] == file_of[mv.from])
            std::snprintf(text, sizeof text, "%c%d%s%c%d", letter, rank_num(mv.from), x, f2, r2);
        else
            std::snprintf(text, sizeof text, "%c%c%s%c%d", letter, file_char(mv.from), x, f2, r2);
    }

    // The text must be complete by now, since it was built from board[mv.from] and
    // board[mv.target], which the move changes.
    make_move(list, index);
    if (!check_legal(list, index, was_in_check)) {
        unmake_move(list, index);
        std::snprintf(buffer, MOVE_TEXT_SIZE, "illg");
        return;
    }
    const char* suffix = "";
    if (in_check()) {
        Move replies[MAX_MOVES];
        const int n = generate(replies, 0);
        // Mate is assumed until one legal reply turns up. The replies are tested with was_in_check
        // as 1 because this branch is entered only in check.
        suffix = "#";
        for (int i = 0; i < n; i++)
            if (legal_in_list(replies, i, 1)) {
                suffix = "+";
                break;
            }
    }
    unmake_move(list, index);
    std::snprintf(buffer, MOVE_TEXT_SIZE, "%s%s", text, suffix);
}

// Checks the shape of the first four characters only, so z9a0 and e2e4zz pass and are turned down
// later. The tests stop at the first mismatch, so a shorter text is not read beyond its
// terminating zero.
int is_move_text(const char* l) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(l[0])) return 0;
    if (!digit(l[1]) && l[1] != '@') return 0;
    return letter(l[2]) && digit(l[3]);
}

// Returns 1 and fills *out for a legal match; otherwise returns 0 and leaves *out alone.
int match_move_text(const char* line, Move* out) {
    Move list[MAX_MOVES];
    int count = 0;
    int have_list = 0;
    if (rules().legal_list_at_node) {
        count = generate(list, 1);
        // Under this rule one legal capture is enough to make the captures the only candidates. If
        // none is legal, the full list is generated below.
        for (int i = 0; i < count && !have_list; i++)
            if (legal_in_list(list, i, 1)) have_list = 1;
    }
    if (!have_list) count = generate(list, 0);

    int found = 0;
    for (int i = 0; i < count; i++) {
        char text[MOVE_TEXT_SIZE];
        move_to_coord(text, list[i]);
        // The whole text must agree, so e7e8 does not match e7e8q: a promotion has to name its
        // piece.
        if (compare_nocase(text, line) != 0) continue;
        if (legal_in_list(list, i, 1)) {
            *out = list[i];
            found = 1;
        }
    }
    return found;
}

// ---- reading a move ----

namespace {

const char* const PIECE_NAME[EMPTY + 1] = {"",     "pawn", "pawn",  "knight", "knight", "king",   "king",
                                           "rook", "rook", "queen", "queen",  "bishop", "bishop", ""};

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
char fold_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The square written at s (file letter in either case, rank digit), or 0.
int square_at(const char* s) {
    const char f = fold_char(s[0]);
    // 0 can mean "no square" because the board's squares start above it at A1. The rank is read
    // only after a valid file, so a text that ends early is not overrun.
    return is_file(f) && is_rank(s[1]) ? square_of(f - 'a' + 1, s[1] - '0') : 0;
}

void square_name(int sq, char out[3]) {
    out[0] = static_cast<char>('a' + file_of[sq] - 1);
    out[1] = static_cast<char>('0' + rank_of[sq]);
    out[2] = '\0';
}

// White's codes are odd and Black's even. The bounds keep out FRAME and EMPTY, whose parity would
// otherwise make them look like a piece.
bool own_piece(int p) { return p > FRAME && p < EMPTY && (p & 1) == (white_to_move ? 1 : 0); }

// White piece code of a piece letter (either case), 0 for none.
int white_code_of_letter(char c) {
    switch (fold_char(c)) {
    case 'p': return WPAWN;
    case 'n': return WKNIGHT;
    case 'b': return WBISHOP;
    case 'r': return WROOK;
    case 'q': return WQUEEN;
    case 'k': return WKING;
    default: return 0;
    }
}

int own_code(int white_code) { return white_to_move ? white_code : white_code + 1; }

// Piece kind of a piece code, 1 pawn .. 6 bishop; of a SAN letter likewise.
constexpr int PAWN_KIND = 1, KING_KIND = 3;
// The two colours of a kind have neighbouring codes, the white one odd: knights 3 and 4 both give
// 2. A code of 0 gives 0, so an unknown letter stays 0 in kind_of_letter.
int kind_of(int code) { return (code + 1) / 2; }
int kind_of_letter(char c) { return kind_of(white_code_of_letter(c)); }

// The move text compared: castling with zeros written with letters, and
// without the annotation, check and mate marks that writers add or leave out.
void normalise_san(char* s) {
    // A zero is changed only at the start or after a hyphen, and only before a hyphen, a mark or
    // the end. 0-0-0+ becomes O-O-O+ here and O-O-O once the marks are cut off.
    for (char* p = s; *p; p++)
        if (*p == '0' && (p == s || p[-1] == '-') && (p[1] == '-' || p[1] == '\0' || std::strchr("+#!?", p[1])))
            *p = 'O';
    size_t n = std::strlen(s);
    while (n > 0 && std::strchr("+#!?", s[n - 1])) s[--n] = '\0';
}

bool is_castling(const char* s) {
    return !std::strcmp(s, "O-O") || !std::strcmp(s, "O-O-O") || !std::strcmp(s, "0-0") || !std::strcmp(s, "0-0-0");
}

// A SAN text (normalised) by its parts.
struct SanParts {
    bool drop;
    int piece;                 // kind, pawn when no letter is written
    int from_file, from_rank;  // 0 when not written
    int target;
    int promotion;  // kind, 0 for none
};

// Reads [piece] [file] [rank] [x : -] square [[=] promotion], or a drop
// (piece @ square), and nothing after it. False when the text is not of
// that shape.
bool parse_san(const char* s, SanParts* out) {
    *out = SanParts{false, PAWN_KIND, 0, 0, 0, 0};
    // Works from both ends: the piece letter is taken from the front, the promotion, target and
    // capture sign from the back, and what remains is the origin. In Nbxd7, N is taken first, then
    // d7, then x, which leaves b as from_file 2.
    size_t end = std::strlen(s);
    if (end >= 2 && s[1] == '@') {
        out->drop = true;
        out->piece = kind_of_letter(s[0]);
        // A drop is exactly four characters. An unknown letter has kind 0 and is refused, as is a
        // king.
        if (end != 4 || !out->piece || out->piece == KING_KIND || !is_file(s[2]) || !is_rank(s[3])) return false;
        out->target = square_at(s + 2);
        return true;
    }
    size_t i = 0;
    if (end > 0 && std::strchr("KQRBN", s[0])) out->piece = kind_of_letter(s[i++]);
    if (end > i && s[end - 1] >= 'A') {
        // The target ends in a digit: a letter after it names a promotion.
        out->promotion = kind_of_letter(s[end - 1]);
        // Turns down a pawn and also an unknown letter, whose kind is 0. For exd8=Q the promotion
        // becomes 5, then Q and the equals sign are cut off and exd8 is left to read.
        if (out->promotion <= PAWN_KIND) return false;
        end--;
        if (end > i && s[end - 1] == '=') end--;
    }
    if (end < i + 2 || !is_file(s[end - 2]) || !is_rank(s[end - 1])) return false;
    out->target = square_at(s + end - 2);
    end -= 2;
    if (end > i && std::strchr("x:-", s[end - 1])) end--;
    // What is left tells where the piece comes from: a file, a rank, both, or nothing.
    if (end > i && is_file(s[i])) out->from_file = s[i++] - 'a' + 1;
    if (end > i && is_rank(s[i])) out->from_rank = s[i++] - '0';
    // Anything unread between the two ends makes the text invalid.
    return i == end;
}

// The one legal move that the parts describe, for texts whose
// disambiguation differs from Kolvo's own; -1 when none fits, -2 when
// several do.
int match_san_parts(const SanParts& want, const Move* list, int count, int checked) {
    int found = -1;
    for (int i = 0; i < count; i++) {
        const Move& m = list[i];
        // Castling is left out because it has its own text, so Kg1 never selects it.
        if (m.target != want.target || m.castled || (m.from == 0) != want.drop) continue;
        if (want.drop) {
            if (kind_of(m.promoted) != want.piece) continue;
        } else {
            if (kind_of(board[m.from]) != want.piece) continue;
            if (want.from_file && file_of[m.from] != want.from_file) continue;
            if (want.from_rank && rank_of[m.from] != want.from_rank) continue;
            // Both sides must agree, so e8 does not fit a promotion, nor does e8=Q fit a move
            // without one.
            if ((m.promoted ? kind_of(m.promoted) : 0) != want.promotion) continue;
        }
        // Tested last, since it makes and takes back the move. It also comes before the ambiguity
        // test, so a pinned second piece does not make the text ambiguous.
        if (!legal_in_list(list, i, checked)) continue;
        if (found >= 0) return -2;
        found = i;
    }
    return found;
}

// The text as the SAN matcher reads it: without check and annotation marks,
// castling in capitals, a piece letter other than b (a file) in capitals and
// no pawn letter. False when it does not fit.
bool strip_marks(const char* text, char* out, size_t size) {
    const size_t n = std::strlen(text);
    // The length is checked before the copy, which includes the terminating zero.
    if (n == 0 || n >= size) return false;
    std::memcpy(out, text, n + 1);
    size_t len = n;
    while (len > 0 && std::strchr("+#!?", out[len - 1])) out[--len] = '\0';
    if (std::strcmp(out, "o-o") == 0 || std::strcmp(out, "o-o-o") == 0)
        for (char* p = out; *p; p++)
            if (*p == 'o') *p = 'O';
    // A small b stays as it is, because bxc3 may be a pawn move from the b file; nf3 becomes Nf3.
    if (out[0] && std::strchr("knqr", out[0])) out[0] = static_cast<char>(out[0] - 'a' + 'A');
    // Moving len bytes from the second character on takes the terminating zero along: Pe4 becomes
    // e4, and len drops from 3 to 2.
    if (out[0] == 'P' && is_file(out[1])) std::memmove(out, out + 1, len--);
    return len > 0;
}

// Is the SAN text (marks stripped) a move followed by something else, as
// Bc44 or Bb5x?
bool move_then_junk(const char* s) {
    char prefix[32];
    const size_t n = std::strlen(s);
    if (n < 3 || n >= sizeof prefix) return false;
    SanParts parts;
    // Shortens the text one character at a time, down to two, the length of the shortest move
    // (e4). For Bc44 the first prefix, Bc4, already parses.
    for (size_t len = n - 1; len >= 2; len--) {
        std::memcpy(prefix, s, len);
        prefix[len] = '\0';
        if (is_castling(prefix) || parse_san(prefix, &parts)) return true;
    }
    return false;
}

// Generates every move of the side to move at ply 1 (the game-level undo
// record stays untouched), leaving the generator's mode as it was.
struct TrialPly {
    // These initialisers run before the constructor body, so the old values are stored before ply
    // becomes 1. The destructor restores them on every return path, and nested objects unwind in
    // the right order.
    int saved_ply = ply;
    int saved_captures = captures;
    TrialPly() { ply = 1; }
    ~TrialPly() {
        ply = saved_ply;
        captures = saved_captures;
    }
};

int generate_all(Move* list) {
    // Stays changed on return, so the caller must have a TrialPly in scope to restore it.
    captures = 0;
    gen_moves(list);
    return num_moves;
}

// Every move of the list a capture (suicide generates only those when one exists).
bool only_captures(const Move* list, int count) {
    // An empty list says nothing about a compulsory capture.
    if (count == 0) return false;
    for (int i = 0; i < count; i++)
        if (list[i].from == 0 || (board[list[i].target] == EMPTY && !list[i].ep)) return false;
    return true;
}

// Goes from faults visible in the text and on the board to those that need the move list. The text
// must have passed is_move_text, which guarantees the four characters read here. When no cause is
// found, reason stays empty.
void explain_coordinate(const char* text, char* reason, size_t size) {
    const bool drop = text[1] == '@';
    const int to = square_at(text + 2);
    const int from = drop ? 0 : square_at(text);
    char to_name[3] = "", from_name[3] = "";
    if (to) square_name(to, to_name);
    if (from) square_name(from, from_name);
    if ((!drop && !from) || !to) {
        std::snprintf(reason, size, "no such square");
        return;
    }
    const char* rest = text + 4;
    if (*rest && (drop || !std::strchr("qrbnkQRBNK", *rest) || rest[1])) {
        std::snprintf(reason, size, "unexpected text after the move");
        return;
    }
    int code = 0;
    if (drop) {
        if (!rules().drops) {
            std::snprintf(reason, size, "pieces are dropped only in crazyhouse and bughouse");
            return;
        }
        const int white = white_code_of_letter(text[0]);
        if (!white || white == WKING) {
            std::snprintf(reason, size, "no such piece to drop: %c", text[0]);
            return;
        }
        code = own_code(white);
        if (holding[white_to_move ? 0 : 1][code] <= 0) {
            std::snprintf(reason, size, "no %s in hand", PIECE_NAME[code]);
            return;
        }
        if (board[to] != EMPTY) {
            std::snprintf(reason, size, "%s is not empty", to_name);
            return;
        }
    } else {
        if (board[from] == EMPTY) {
            std::snprintf(reason, size, "no piece on %s", from_name);
            return;
        }
        if (!own_piece(board[from])) {
            std::snprintf(reason, size, "not your piece on %s", from_name);
            return;
        }
        code = board[from];
    }

    // Declared only now because the checks above make no moves; everything below runs at ply 1.
    TrialPly trial;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = generate_all(list);
    const size_t typed = std::strlen(text);
    const char* longer = nullptr;
    char longer_text[MOVE_TEXT_SIZE];
    for (int i = 0; i < count; i++) {
        char coord[MOVE_TEXT_SIZE];
        move_to_coord(coord, list[i]);
        // The move exists in the full list, so it was refused either for leaving the king in check
        // or because a legal capture takes precedence.
        if (compare_nocase(coord, text) == 0) {
            if (!legal_in_list(list, i, checked))
                std::snprintf(reason, size, checked ? "the king stays in check" : "leaves the king in check");
            else if (rules().legal_list_at_node)
                std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
        // For e7e8 the generated e7e8q is one character longer and starts the same. The first
        // legal one is kept as the example, normally the queen, which the generator writes first.
        if (!longer && std::strlen(coord) == typed + 1 && std::strncmp(coord, text, typed) == 0 &&
            legal_in_list(list, i, checked)) {
            std::snprintf(longer_text, sizeof longer_text, "%s", coord);
            longer = longer_text;
        }
    }
    if (longer) {
        std::snprintf(reason, size, "a promotion names its piece, as in %s", longer);
        return;
    }
    // Here the generator itself drops quiet moves once a capture exists, so a list of nothing but
    // captures explains why the typed move is absent. Rule sets with legal_list_at_node still
    // generate the quiet moves and are answered in the loop above.
    if (rules().captures_compulsory && !rules().legal_list_at_node && only_captures(list, count)) {
        std::snprintf(reason, size, "a capture is compulsory");
        return;
    }
    if (drop) {
        // Matches gen_drops, which writes pawn drops on a2 to h7 only.
        if ((code == WPAWN || code == BPAWN) && (rank_of[to] == 1 || rank_of[to] == 8))
            std::snprintf(reason, size, "pawns are not dropped on the first or last rank");
        else
            reason[0] = '\0';
        return;
    }
    // Four characters name the squares, so a fifth is a promotion letter that no generated move
    // has.
    if (typed > 4) {
        std::snprintf(reason, size, "only a pawn reaching the last rank is promoted");
        return;
    }
    std::snprintf(reason, size, "the %s on %s cannot go to %s", PIECE_NAME[code], from_name, to_name);
}

bool ends_in_blank(const char* text) {
    const size_t n = std::strlen(text);
    return n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t');
}

void explain_san(const char* text, char* reason, size_t size) {
    // looks_like_san ignores trailing blanks but the matcher does not, so this cause has to be
    // named before the others are tried.
    if (ends_in_blank(text)) {
        std::snprintf(reason, size, "unexpected text after the move");
        return;
    }
    char s[32];
    if (!strip_marks(text, s, sizeof s)) {
        reason[0] = '\0';
        return;
    }
    SanParts parts;
    if (!is_castling(s) && !parse_san(s, &parts)) {
        if (move_then_junk(s)) std::snprintf(reason, size, "unexpected text after the move");
        else reason[0] = '\0';
        return;
    }
    // Only the verdict is wanted, so no move is passed to be filled in.
    if (match_san_input(text, nullptr) < 0) {
        std::snprintf(reason, size, "ambiguous: name the file or rank the piece comes from");
        return;
    }
    {
        // Legal, but not among the candidates: losers' compulsory capture.
        TrialPly trial;
        Move list[MAX_MOVES];
        const int checked = in_check();
        const int count = generate_all(list);
        // This searches every move, where match_san_input searched only those of the rule set in
        // force. A hit here is therefore a legal move that the rule set held back.
        if (find_san_move(s, list, count, checked) >= 0) {
            if (rules().legal_list_at_node) std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
        if (rules().captures_compulsory && !rules().legal_list_at_node && only_captures(list, count)) {
            std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
    }
    // parse_san was not called for a castling text, so parts is unset and must not be reached
    // below.
    if (is_castling(s)) {
        std::snprintf(reason, size, "castling is not possible now");
        return;
    }
    const int white = std::strchr("KQRBN", s[0]) ? white_code_of_letter(s[0]) : WPAWN;
    const int code = own_code(white);
    bool have = false;
    for (int sq = 0; sq < BOARD_SIZE && !have; sq++) have = board[sq] == code;
    if (!have) {
        std::snprintf(reason, size, "you have no %s", PIECE_NAME[code]);
        return;
    }
    char to_name[3];
    square_name(parts.target, to_name);
    std::snprintf(reason, size, "no legal %s move to %s", PIECE_NAME[code], to_name);
}

// Read as coordinates rather than standard notation when neither fits: a
// text that begins with a file letter (b1c3, E2E4).
bool reads_as_coordinates(const char* text, int san) {
    // R1d2 has the shape of both notations; R is no file letter, so with san on it is explained as
    // SAN. b1c3 also fits both but starts with a file, so it is explained as coordinates.
    return is_move_text(text) && (!san || !looks_like_san(text) || is_file(fold_char(text[0])));
}

}  // namespace

// Returns the index of a legal move, -1 for none or -2 when several fit. The move's own SAN is
// compared first, and only then the looser parts.
int find_san_move(const char* text, const Move* list, int count, int checked) {
    char want[32];
    if (std::strlen(text) >= sizeof want) return -1;
    std::snprintf(want, sizeof want, "%s", text);
    normalise_san(want);
    const bool castling = want[0] == 'O';
    for (int i = 0; i < count; i++) {
        // Only moves whose target square is in the text can have that SAN.
        if (castling) {
            if (!list[i].castled) continue;
        } else {
            const int t = list[i].target;
            char square[3] = {static_cast<char>('a' + file_of[t] - 1), static_cast<char>('0' + rank_of[t]), 0};
            // Saves work: move_to_san generates a whole list and tests legality for every move it
            // is given.
            if (!std::strstr(want, square)) continue;
        }
        char san[MOVE_TEXT_SIZE];
        move_to_san(san, list[i]);
        normalise_san(san);
        // An illegal move comes back as illg, so equal texts also mean that the move is legal.
        if (std::strcmp(san, want) == 0) return i;
    }
    SanParts parts;
    if (!parse_san(want, &parts)) return -1;
    // Catches texts that say more than needed, such as Ngf3 when only one knight can reach f3 and
    // the text built here is Nf3.
    return match_san_parts(parts, list, count, checked);
}

// A loose test of shape that consults no board: a text may pass here and still fail parse_san.
int looks_like_san(const char* text) {
    // Trailing blanks do not make a word of a move (it is refused for them).
    char trimmed[32];
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) n--;
    if (n == 0 || n >= sizeof trimmed) return 0;
    std::memcpy(trimmed, text, n);
    trimmed[n] = '\0';
    char s[32];
    if (!strip_marks(trimmed, s, sizeof s)) return 0;
    if (is_castling(s)) return 1;
    const char* p = s;
    if (std::strchr("KQRBN", *p)) p++;
    int squares = 0;
    for (; *p && std::strchr("abcdefgh12345678x:-", *p); p++)
        if (is_file(*p) && is_rank(p[1])) squares++;
    // One square is a usual move, two a long form such as Ng1-f3. A word without a square is not
    // taken for a move.
    if (squares == 0 || squares > 2) return 0;
    if (*p == '=') p++;
    if (*p && std::strchr("QRBNKqrbnk", *p)) p++;
    return *p == '\0';
}

// Returns 1 for a match, 0 for none and -1 when several moves fit. m may be null, and is written
// only on 1.
int match_san_input(const char* text, Move* m) {
    char s[32];
    if (!strip_marks(text, s, sizeof s)) return 0;
    TrialPly trial;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    const int found = find_san_move(s, list, count, checked);
    if (found == -2) return -1;
    if (found < 0) return 0;
    if (m) *m = list[found];
    return 1;
}

int text_names_move(const char* text, const Move& m) {
    char s[32];
    if (!strip_marks(text, s, sizeof s)) return 0;
    char coord[MOVE_TEXT_SIZE];
    move_to_coord(coord, m);
    // Coordinates are compared directly and need no generation; only a SAN text goes on to the
    // list.
    if (compare_nocase(s, coord) == 0) return 1;
    TrialPly trial;
    Move list[MAX_MOVES];
    const int checked = in_check();
    // Every generated move is searched, not just those of the rule set in force, so a move held
    // back by a compulsory capture can still be recognised.
    const int count = generate_all(list);
    const int found = find_san_move(s, list, count, checked);
    return found >= 0 && same_move(list[found], m);
}

void explain_illegal_move(const char* text, char* reason, size_t size, int san) {
    // With no room even for the terminating zero, reason is not touched.
    if (size == 0) return;
    reason[0] = '\0';
    if (reads_as_coordinates(text, san)) explain_coordinate(text, reason, size);
    else if (san && looks_like_san(text)) explain_san(text, reason, size);
}

int looks_like_move(const char* text, int san) { return is_move_text(text) || (san && looks_like_san(text)); }

// On refusal the reason may still be empty, if no cause was recognised. A size of 0 skips the
// explanation altogether.
MoveReading read_move(const char* text, int san, Move* m, char* reason, size_t size) {
    if (size) reason[0] = '\0';
    if (is_move_text(text) && match_move_text(text, m)) return MOVE_IN_COORDINATES;
    // An ambiguous text returns -1 and so counts as refused; explain_san then words the ambiguity.
    if (san && looks_like_san(text) && match_san_input(text, m) == 1) return MOVE_IN_SAN;
    explain_illegal_move(text, reason, size, san);
    return MOVE_REFUSED;
}
