/*
 * Matches moves typed in standard notation, finds a reason for refused ones and prints the text
 * below the diagram. Text is first tested for shape, then cleaned by strip_marks and matched
 * against a freshly generated move list; the explaining functions expect text that found no single
 * match. Generation works on shared globals such as board, ply and captures, so a TrialPly must be
 * alive around it. explain_san also counts on looks_like_san having accepted its text.
 */
#include "interface/console.h"

#include <cstring>

#include "book/binbook.h"
#include "interface/game.h"
#include "position/attacks.h"
#include "position/board.h"
#include "position/holdings.h"
#include "position/makemove.h"
#include "position/movegen.h"
#include "position/notation.h"

namespace {

// Indexed by piece code. White codes are odd and the black code of the same piece is one higher, a
// layout that own_piece and own_code depend on.
const char* const PIECE_NAME[EMPTY + 1] = {"",     "pawn", "pawn",  "knight", "knight", "king",   "king",
                                           "rook", "rook", "queen", "queen",  "bishop", "bishop", ""};

bool is_file(char c) { return c >= 'a' && c <= 'h'; }
bool is_rank(char c) { return c >= '1' && c <= '8'; }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The square written at s (file letter in either case, rank digit), or 0.
int square_at(const char* s) {
    const char f = fold(s[0]);
    return is_file(f) && is_rank(s[1]) ? square_of(f - 'a' + 1, s[1] - '0') : 0;
}

void square_name(int sq, char out[3]) {
    out[0] = static_cast<char>('a' + file_of[sq] - 1);
    out[1] = static_cast<char>('0' + rank_of[sq]);
    out[2] = '\0';
}

bool own_piece(int p) { return p > FRAME && p < EMPTY && (p & 1) == (white_to_move ? 1 : 0); }

// White piece code of a piece letter (either case), 0 for none.
int white_code_of_letter(char c) {
    switch (fold(c)) {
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

// The text as the SAN matcher reads it: without check and annotation marks,
// castling in capitals, a piece letter other than b (a file) in capitals and
// no pawn letter. False when it does not fit.
bool strip_marks(const char* text, char* out, size_t size) {
    const size_t n = std::strlen(text);
    if (n == 0 || n >= size) return false;
    std::memcpy(out, text, n + 1);
    size_t len = n;
    while (len > 0 && std::strchr("+#!?", out[len - 1])) out[--len] = '\0';
    if (std::strcmp(out, "o-o") == 0 || std::strcmp(out, "o-o-o") == 0)
        for (char* p = out; *p; p++)
            if (*p == 'o') *p = 'O';
    // A small b is left alone because bxc3 is a pawn capture from the b-file, while nf3 can only
    // mean the knight and becomes Nf3.
    if (out[0] && std::strchr("knqr", out[0])) out[0] = static_cast<char>(out[0] - 'a' + 'A');
    if (out[0] == 'P' && is_file(out[1])) std::memmove(out, out + 1, len--);
    return len > 0;
}

bool is_castling(const char* s) {
    return !std::strcmp(s, "O-O") || !std::strcmp(s, "O-O-O") || !std::strcmp(s, "0-0") || !std::strcmp(s, "0-0-0");
}

// Generates every move of the side to move at ply 1 (the game-level undo
// record stays untouched), leaving the generator's mode as it was.
struct TrialPly {
    // Member initialisers run before the constructor body, so the old ply is saved before it
    // becomes 1; the destructor puts both values back on every return path.
    int saved_ply = ply;
    int saved_captures = captures;
    TrialPly() { ply = 1; }
    ~TrialPly() {
        ply = saved_ply;
        captures = saved_captures;
    }
};

int generate_all(Move* list) {
    // Asks for quiet moves as well as captures. The count comes back through the global num_moves,
    // so it is read straight after the call.
    captures = 0;
    gen_moves(list);
    return num_moves;
}

bool legal_at(const Move* list, int i, int checked) {
    // Generated moves may leave the king in check, so legality is found by playing the move and
    // testing the result, then taking it back whichever way the test goes.
    make_move(list, i);
    const bool ok = check_legal(list, i, checked) != 0;
    unmake_move(list, i);
    return ok;
}

// Every move of the list a capture (suicide generates only those when one exists).
bool only_captures(const Move* list, int count) {
    if (count == 0) return false;
    // A drop has from == 0 and is no capture. En passant lands on an empty square, so the ep flag
    // has to be tested as well.
    for (int i = 0; i < count; i++)
        if (list[i].from == 0 || (board[list[i].target] == EMPTY && !list[i].ep)) return false;
    return true;
}

// Tests squares, trailing text and the piece or hand first, and generates moves only after that.
// Later steps rely on earlier ones: board[from] is read only once from is a real square. Where no
// reason fits, the text stays empty.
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
    // A square move may carry one promotion letter: in e7e8q rest is "q". A second letter, another
    // character or anything after a drop, as in N@f3q, is refused.
    const char* rest = text + 4;
    if (*rest && (drop || !std::strchr("qrbnkQRBNK", *rest) || rest[1])) {
        std::snprintf(reason, size, "unexpected text after the move");
        return;
    }
    int code = 0;
    if (drop) {
        if (variant != CRAZYHOUSE && variant != BUGHOUSE) {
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

    TrialPly trial;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = generate_all(list);
    const size_t typed = std::strlen(text);
    // Remembers the first legal move that is the typed text plus one letter, as e7e8q is for e7e8.
    // It is copied because coord lives for one round of the loop.
    const char* longer = nullptr;
    char longer_text[MOVE_TEXT_SIZE];
    for (int i = 0; i < count; i++) {
        char coord[MOVE_TEXT_SIZE];
        move_to_coord(coord, list[i]);
        if (compare_nocase(coord, text) == 0) {
            // The move was generated yet refused, so it either fails the king test or is kept out
            // by the rule set. checked describes the position before the move and picks the
            // wording.
            if (!legal_at(list, i, checked))
                std::snprintf(reason, size, checked ? "the king stays in check" : "leaves the king in check");
            else if (variant == LOSERS)
                std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
        if (!longer && std::strlen(coord) == typed + 1 && std::strncmp(coord, text, typed) == 0 &&
            legal_at(list, i, checked)) {
            std::snprintf(longer_text, sizeof longer_text, "%s", coord);
            longer = longer_text;
        }
    }
    if (longer) {
        std::snprintf(reason, size, "a promotion names its piece, as in %s", longer);
        return;
    }
    if (variant == SUICIDE && only_captures(list, count)) {
        std::snprintf(reason, size, "a capture is compulsory");
        return;
    }
    if (drop) {
        if ((code == WPAWN || code == BPAWN) && (rank_of[to] == 1 || rank_of[to] == 8))
            std::snprintf(reason, size, "pawns are not dropped on the first or last rank");
        else
            reason[0] = '\0';
        return;
    }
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
    // looks_like_san ignores trailing blanks but match_san_input does not strip them, so a
    // well-formed move such as "Nf3 " arrives here and is answered before any matching.
    if (ends_in_blank(text)) {
        std::snprintf(reason, size, "unexpected text after the move");
        return;
    }
    char s[32];
    if (!strip_marks(text, s, sizeof s)) {
        reason[0] = '\0';
        return;
    }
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
        if (find_san_move(s, list, count, checked) >= 0) {
            if (variant == LOSERS) std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
        if (variant == SUICIDE && only_captures(list, count)) {
            std::snprintf(reason, size, "a capture is compulsory");
            return;
        }
    }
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
    // The target is the last square written.
    int to = 0;
    // For Ng1f3, to becomes g1 first and then f3. looks_like_san demanded a square and castling
    // has returned already, so to is not 0 when square_name uses it.
    for (const char* p = s; *p; p++)
        if (is_file(*p) && is_rank(p[1])) to = square_at(p);
    char to_name[3];
    square_name(to, to_name);
    std::snprintf(reason, size, "no legal %s move to %s", PIECE_NAME[code], to_name);
}

}  // namespace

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
    // The *p test is needed because strchr would also find the terminator. Ng1f3 counts two
    // squares and R1e2 one; a word like help stops at l with none and is rejected below.
    for (; *p && std::strchr("abcdefgh12345678x:-", *p); p++)
        if (is_file(*p) && is_rank(p[1])) squares++;
    if (squares == 0 || squares > 2) return 0;
    if (*p == '=') p++;
    if (*p && std::strchr("QRBNKqrbnk", *p)) p++;
    return *p == '\0';
}

int match_san_input(const char* text, Move* m) {
    char s[32];
    if (!strip_marks(text, s, sizeof s)) return 0;
    TrialPly trial;
    Move list[MAX_MOVES];
    const int checked = in_check();
    const int count = gen_rule_moves(list, checked);
    const int found = find_san_move(s, list, count, checked);
    // find_san_move gives an index, -2 for several fits or another negative value for none. *m is
    // written only on success, so callers must see 1 before using it.
    if (found == -2) return -1;
    if (found < 0) return 0;
    if (m) *m = list[found];
    return 1;
}

void explain_illegal_move(const char* text, char* reason, size_t size) {
    // With size 0 even the terminator would not fit. The helpers write nothing on some paths, so
    // the reason is cleared before they run.
    if (size == 0) return;
    reason[0] = '\0';
    if (is_move_text(text)) explain_coordinate(text, reason, size);
    else if (looks_like_san(text)) explain_san(text, reason, size);
}

void print_game_state(FILE* out) {
    const int black_now = white_to_move ? 0 : 1;
    // The parity of game_ply tells who began the record. After 3 plies with Black to move, 1 ^ 1 =
    // 0: White began, and the move number is (3 + 0) / 2 + 1 = 2.
    const int black_started = black_now ^ (game_ply & 1);
    std::fprintf(out, "%s to move, move %d%s.\n", white_to_move ? "White" : "Black",
                 (game_ply + black_started) / 2 + 1, in_check() ? ", in check" : "");
    if (variant != CRAZYHOUSE && variant != BUGHOUSE) return;
    static const int ORDER[] = {WQUEEN, WROOK, WBISHOP, WKNIGHT, WPAWN};
    static const char LETTER[] = "QRBNP";
    int counts[2][5];
    for (int side = 0; side < 2; side++)
        for (int k = 0; k < 5; k++) counts[side][k] = holding[side][ORDER[k] + side];
    // In bughouse the search adds pieces the partner's game may bring to the
    // opponent's hand; the interface's last "holding" text has the real hands.
    if (variant == BUGHOUSE && holding_text[0]) {
        std::memset(counts, 0, sizeof counts);
        const char* p = holding_text;
        for (int side = 0; side < 2; side++) {
            // The first bracket pair is White's hand, the second Black's: [QPP] in front gives
            // counts[0][0] = 1 and counts[0][4] = 2. A missing bracket leaves the remaining hands
            // empty.
            p = std::strchr(p, '[');
            if (!p) break;
            for (p++; *p && *p != ']'; p++) {
                const char* k = std::strchr(LETTER, *p >= 'a' ? *p - 'a' + 'A' : *p);
                if (k && *k) counts[side][k - LETTER]++;
            }
        }
    }
    for (int side = 0; side < 2; side++) {
        // Two characters for each piece shown; the MAX_HELD cap in the loop keeps snprintf from
        // truncating, which would push len beyond the buffer.
        char text[2 * 5 * MAX_HELD + 2] = "";
        size_t len = 0;
        for (int k = 0; k < 5; k++)
            for (int n = 0; n < counts[side][k] && n < MAX_HELD; n++)
                len += std::snprintf(text + len, sizeof text - len, " %c", LETTER[k]);
        std::fprintf(out, "%s in hand:%s\n", side ? "Black" : "White", len ? text : " -");
    }
}
