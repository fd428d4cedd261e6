// What the search tells whoever drives it: the thinking lines of the root
// search, the book move, a status asked for, its chat and a result claimed.
// Each protocol implements a Reporter in the interface layer and installs
// it when it starts to be spoken; until then nothing is reported. The
// search calls it per line of output, never per node.
#pragma once

#include "position/types.h"

// A root move's score outside the window: "!" the null window's hint of a
// better move, "!!" a fail high, "??" a fail low.
enum LineBound { LINE_BETTER_HINT, LINE_FAIL_HIGH, LINE_FAIL_LOW };

// Who a chat line is for: those who watch (whisper, kibitz), the partner
// (ptell); a resignation to the server.
enum ChatKind { CHAT_WHISPER, CHAT_KIBITZ, CHAT_PARTNER, CHAT_RESIGN };

class Reporter {
public:
    virtual ~Reporter() = default;
    // The variation of pv_table row 1 with its score: a new best root move,
    // or the line of an iteration. Its first move may be made on the board.
    virtual void best_line(int /*score*/) {}
    // A root move, made on the board, whose score left the window.
    virtual void bound_line(int /*score*/, Move* /*move*/, LineBound /*kind*/) {}
    // The k-th (from 1) of several lines of an iteration, its variation in
    // pv_table row 1.
    virtual void line_of_many(int /*k*/, int /*score*/) {}
    // Whether the lines of several carry the table's continuation in their
    // variation (otherwise the line's own moves only are kept).
    virtual bool lines_take_table_moves() const { return false; }
    // A book move is played without a search.
    virtual void book_move(const Move& /*m*/) {}
    // The status asked for during a search: centiseconds and nodes so far,
    // the depth, root moves left and in all, the root move being searched.
    virtual void search_status(long /*cs*/, long /*nodes*/, int /*depth*/, int /*left*/, int /*total*/,
                               const char* /*move*/) {}
    // A line of chat, without its line end ("" for a resignation).
    virtual void chat(ChatKind /*kind*/, const char* /*text*/) {}
    // A result claimed ("1-0 {White mates}").
    virtual void result(const char* /*text*/) {}
};

// The reporter of the protocol spoken (a silent one until one is installed).
extern Reporter* reporter;

// A chat line to the reporter, formatted as printf does (at most
// CHAT_TEXT_SIZE - 1 characters).
constexpr int CHAT_TEXT_SIZE = 512;
void report_chat(ChatKind kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
