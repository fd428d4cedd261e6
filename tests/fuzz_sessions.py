#!/usr/bin/env python3
"""Session fuzzer: drives the engine with generated command sessions.

Usage: fuzz_sessions.py ENGINE [--sessions N] [--jobs J] [--seed S] [--progress]
                        [--faults DIR] [--timeout SECONDS] [--replay FILE]

Each session is a list of input lines, valid and broken, for the console and
under an interface ("xboard", "protover 2"): protocol and console commands
with odd arguments (negative, huge, missing, not numbers), FENs valid and
mutated, hands, moves and drops, edit-mode lines, analysis, long lines, NUL
and high bytes, CR-LF line ends; a session may stop at any byte (end of
input). ENGINE should be the sanitizer build. A session is a fault when:
  - the engine writes to standard error (sanitizer reports among others),
    dies by a signal or exits with a status other than 0;
  - it does not finish within the timeout (a hang);
  - a ping that the engine reads as a command gets no pong;
  - the position is inconsistent: after a refused "setboard", or after a
    legal move taken back with "undo", perft gives other counts than before.
Half the session numbers first plant files in the session's directory, as
somebody else could: FIFOs and links to devices in place of the files the
engine reads (books, kolvo.rc, tables, learning files, a test suite), and
links to a file of somebody else's in place of those it writes (learning
files, books, temporary names). Such a session is also a fault when that
file has changed: a write went through a link.
Every fourth session number also runs a UCI session (options, positions
valid and broken, searches interrupted by isready, stop, ponderhit and other
commands); it is a fault when it writes to standard error, exits with a status
other than 0, hangs, or leaves an "isready" before its "quit" unanswered.
Faulty sessions are written to the faults directory (raw input bytes, with
the reason and the engine's output) and can be run again with --replay.
The last line printed is the summary: sessions, lines, faults.
"""
import argparse
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

MARK_BASE = 7000000  # marker pings; random pings stay below

FENS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3",
    "4k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
    "7k/8/6K1/8/8/8/8/1R6 b - -",
    "R5k1/5ppp/8/8/8/8/8/6K1 b - -",
    "7k/5Q2/6K1/8/8/8/8/8 b - -",
    "8/8/8/p7/P7/8/8/8 w - -",
    "8/p7/p7/p7/p6p/P7/7P/4K3 w - -",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Qn] w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R[Pp] w KQkq - 4 5",
    "4k3/8/8/8/8/8/1q6/Q~3K3[] b - - 0 1",
    "2k5/8/8/8/8/8/8/4K3[QRBNPqrbnp] w - - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/Qn w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R/pP w KQkq - 4 5",
    "4k3/8/8/8/8/8/1q6/Q~3K3/ b - - 0 1",
    "2k5/8/8/8/8/8/8/4K3/- w - - 0 1",
    "1nb1kb1r/rp1pn2p/2p2p1p/4p3/2P5/1P1P4/4PPPP/1N2KBNR w - - 0 9",
    "8/8/8/8/8/8/8/8 w - -",
    "QQQQQQQQ/QQQQQQQQ/QQQQ4/8/8/8/8/k6K w - -",
    "k7/8/8/8/8/3P4/5q2/7K w - -",
    # crazyhouse hands after a slash, as interfaces write them
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/Pp w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R/QRBNPqrbnp b KQkq - 4 5",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/- w KQkq - 0 1",
]

VARIANTS = ["normal", "crazyhouse", "bughouse", "suicide", "giveaway", "losers", "fischerandom",
            "", "CRAZYHOUSE", "suicidecrazyhouse", "loser"]

MOVES = ["e2e4", "d2d4", "g1f3", "e7e5", "d7d5", "g8f6", "e4d5", "d8d5", "e1g1", "e8g8", "e1c1",
         "b7b8q", "a7a8n", "e7e8k", "g2g1q", "P@e4", "N@f3", "q@d4", "p@e5", "P@a8", "K@e4",
         "a1h8", "h8a1", "e2e5", "e9e4", "i2i4", "e2e4q", "e2e4x", "@@e4", "a0a0", "E2E4",
         "e1e2", "d1h5", "f1c4", "h5f7", "c4f7", "e5d6", "b2b3", "a2a1", "h7h8r",
         # standard notation, read at the console
         "Nf3", "nf3", "e4", "Pe4", "exd5", "bxc3", "Bxc3", "Nbd2", "N1d2", "Ng1f3", "O-O",
         "0-0-0", "o-o", "O-O-O+", "e8=Q", "e8q", "a1=N#", "Qxf7#", "Kd1+", "Rxa8!?", "R1e2",
         "Nf3 ", "exd5e", "Nxx5", "Z@e4"]

# Opening lines with captures, for game fragments that fill and empty the hands.
GAME_LINES = [
    ["e2e4", "d7d5", "e4d5", "d8d5", "b1c3", "d5a5", "d2d4", "g8f6"],
    ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "e1g1", "f7f6"],
    ["d2d4", "e7e5", "d4e5", "f7f6", "e5f6", "g8f6", "c1g5", "f8b4", "c2c3", "e8g8"],
    ["e2e4", "d7d5", "e4e5", "f7f5", "e5f6", "g7f6", "P@e6", "N@d4"],
]

NUMBERS = ["0", "1", "-1", "2", "3", "40", "-2147483648", "2147483647", "2147483648",
           "99999999999999999999", "1e9", "0x10", "+5", "- 5", "", " ", "abc", "5abc", "3.7",
           "-0", "007", "\t4"]

PLAIN = ["new", "force", "go", "white", "black", "post", "nopost", "random", "hard", "easy",
         "?", ".", "eval", "d", "diagram", "nodes", "nps", "undo", "remove", "help", "fritz",
         "reset", "accepted", "rejected", "computer", "draw", "playother", "name X", "ics -",
         "usermove e2e4", "edit", "exit", "remov", "white black", "lookup", "result 1-0",
         "result 0-1 {x}", "result 1/2-1/2", "result *", "partner", "partner bob",
         "$partner alice", "ptell go", "ptell sit", "ptell x", "ptell ---trades",
         "ptell ?", "warranty", "distribution", "st", "sd", "perft", "time", "level",
         "rating", "holding", "variant", "setboard", "ping", "#", "c", "xboard",
         "protover 2", "protover 1", "hint", "bk", "stop", "hlep", "option multipv=3",
         "option multipv=1", "option multipv=0"]

EDIT_LINES = ["#", "c", "Ke1", "Ke8", "Kh1", "ka8", "Pe4", "pd5", "Qd1", "Rh8", "Xe4", "Zz9",
              "Pa1", "Ph8", "Ki9", "Bb", "N@@", "Nf3extra", "."]

NOISE = ["\x00", "\xff", "\xfe\xfe", "\x80abc", "\x1b[A", "\t", "\r", " ", "é", "\x7f"]

MOVE_SHAPE = re.compile(r"[A-Za-z][0-9@][A-Za-z][0-9]")
PERFT_RE = re.compile(rb"Raw nodes for depth (\d+): (-?\d+)")
PONG_RE = re.compile(rb"pong (-?\d+)")


def mutate(rng, text):
    s = list(text)
    for _ in range(rng.randint(1, 4)):
        op = rng.randrange(8)
        pos = rng.randrange(len(s) + 1)
        if op == 0 and s:
            del s[min(pos, len(s) - 1)]
        elif op == 1:
            s.insert(pos, rng.choice("pnbrqkPNBRQK12345678/[]~- wb0x"))
        elif op == 2 and s:
            s[min(pos, len(s) - 1)] = rng.choice("pnbrqkPNBRQKx9/[]~")
        elif op == 3:
            s.insert(pos, rng.choice(["99999", "0", "/8/8", "[" + "Q" * rng.randint(1, 40) + "]",
                                       "[", "]", "~~", "KQkqKQkq"]))
        elif op == 4:
            s = s[:pos]
        elif op == 5 and s:
            a = rng.randrange(len(s))
            s[pos:pos] = s[a:a + rng.randint(1, 12)]
        elif op == 6:
            s.insert(pos, rng.choice(NOISE))
        else:
            s = list(" ".join(reversed("".join(s).split(" "))))
    return "".join(s)


def a_number(rng):
    return rng.choice(NUMBERS) if rng.random() < 0.6 else str(rng.randint(-10 ** 6, 10 ** 6))


def a_fen(rng):
    fen = rng.choice(FENS)
    return mutate(rng, fen) if rng.random() < 0.6 else fen


def a_holding(rng):
    if rng.random() < 0.3:
        return "holding " + mutate(rng, "[PNBRQ] [pnbrq]")
    w = "".join(rng.choice("PNBRQpnbrqKkx1") for _ in range(rng.randint(0, 40)))
    b = "".join(rng.choice("PNBRQpnbrqKkx1") for _ in range(rng.randint(0, 6)))
    return "holding [%s] [%s]" % (w, b)


# Words for mutated lines; perft and sd are left out, as their odd numbers
# can ask for searches of any length (perft 007, sd 2147483647).
GARBAGE_WORDS = [w for w in PLAIN if w not in ("perft", "sd")]


def garbage(rng):
    k = rng.randrange(5)
    if k == 0:
        return "x" * rng.choice([254, 255, 256, 300, 2100, 5000])
    if k == 1:
        return "setboard " + rng.choice(FENS) + " " + "y" * rng.randint(200, 600)
    if k == 2:
        return "".join(chr(rng.randrange(256)) for _ in range(rng.randint(1, 40)))
    if k == 3:
        return rng.choice(GARBAGE_WORDS) + rng.choice(NOISE) + a_number(rng)
    return mutate(rng, rng.choice(GARBAGE_WORDS + MOVES))


class Session:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []   # text lines (without line end)
        self.checks = []  # (kind, first marker, second marker)
        self.marker = MARK_BASE

    def add(self, line):
        self.lines.append(line)

    def mark(self):
        self.marker += 1
        self.add("ping %d" % self.marker)
        return self.marker

    def probe_setboard(self):
        self.add(".")
        self.add("force")
        a = self.mark()
        self.add("perft 2")
        self.add("setboard " + mutate(self.rng, self.rng.choice(FENS)))
        self.add("perft 2")
        b = self.mark()
        self.checks.append(("setboard", a, b))

    def probe_undo(self):
        self.add(".")
        self.add("force")
        a = self.mark()
        self.add("perft 2")
        # Only move-shaped text: it is either played or answered "Illegal move".
        self.add(self.rng.choice([m for m in MOVES if MOVE_SHAPE.match(m)]))
        self.add("undo")
        self.add("perft 2")
        b = self.mark()
        self.checks.append(("undo", a, b))

    def step(self):
        rng = self.rng
        r = rng.random()
        if r < 0.10:
            self.add("setboard " + a_fen(rng))
        elif r < 0.17:
            self.add("variant " + rng.choice(VARIANTS))
        elif r < 0.25:
            self.add(rng.choice(MOVES))
        elif r < 0.30:
            self.add(a_holding(rng))
        elif r < 0.38:
            self.add(rng.choice(PLAIN))
        elif r < 0.46:
            word = rng.choice(["time", "otim", "ping", "rating", "perft", "st", "sd", "level"])
            if word == "perft":
                # Odd depths whose every prefix is harmless too (a session
                # may end inside the line: "perft 99" cut to "perft 9").
                self.add("perft " + rng.choice(["0", "1", "2", "-1", "-99", "21", "-99999999999",
                                                "x", ""]))
            elif word == "sd":
                self.add("sd " + a_number(rng))
                self.add("sd 3")  # keep the searches short
            elif word == "st":
                self.add("st " + rng.choice(["-1", "0", "99999999999", "21474837", "x", ""]))
                self.add("st 1")
            elif word == "level":
                self.add("level %s %s %s" % (a_number(rng), a_number(rng), a_number(rng)))
                self.add("level 0 %s:%s 0" % (a_number(rng), a_number(rng)))
                self.add("st 1")
            elif word == "rating":
                self.add("rating %s %s" % (a_number(rng), a_number(rng)))
            else:
                self.add("%s %s" % (word, a_number(rng)))
        elif r < 0.52:
            self.add("edit")
            for _ in range(rng.randint(0, 8)):
                self.add(rng.choice(EDIT_LINES))
            if rng.random() < 0.8:
                self.add(".")
        elif r < 0.56:
            self.add("analyze")
            for _ in range(rng.randint(0, 4)):
                self.add(rng.choice([".", "?", "e2e4", "undo", "new", "edit", "#", "Ke1", "c",
                                     "Ke8", ".", "ping %d" % rng.randint(0, 999)]))
            self.add("exit")
        elif r < 0.60:
            self.add(rng.choice(["go", "go", "?", "time 1", "otim 1"]))
        elif r < 0.62:
            self.add("test")
            self.add(rng.choice(["suite.epd", "broken.epd", "missing.epd", "planted.epd", "", "x" * 300]))
            self.add(rng.choice(["0", "1", "-5", "x", ""]))
        elif r < 0.63:
            self.add("prove")
            self.add(rng.choice(["0", "-3", "x", ""]))
        elif r < 0.64:
            self.add("setboard " + rng.choice(["7k/8/6K1/8/8/8/8/1R6 w - -",
                                               "R5k1/5ppp/8/8/8/8/8/6K1 b - -"]))
            self.add("auto")
        elif r < 0.68:
            # A game fragment: moves with captures, and the rule set or the
            # hands changed in between, then taken back.
            self.add("force")
            for m in rng.choice(GAME_LINES)[:rng.randint(1, 10)]:
                self.add(m)
                if rng.random() < 0.2:
                    self.add(rng.choice(["variant crazyhouse", "variant normal", "variant bughouse",
                                         "variant losers", "variant suicide", "holding [] []",
                                         "holding [P] [p]", "holding [QQ] []", "undo"]))
            for _ in range(rng.randint(0, 6)):
                self.add(rng.choice(["undo", "undo", "remove", "variant crazyhouse",
                                     "holding [] []"]))
            self.probe_undo()
        elif r < 0.72:
            self.probe_setboard()
        elif r < 0.78:
            self.probe_undo()
        else:
            self.add(garbage(rng))

    def build(self):
        rng = self.rng
        self.add("sd 3")
        self.add("st 1")
        self.add("perft 1")  # a "perft" without a depth would count to depth 4
        if rng.random() < 0.6:
            self.add("xboard")
            if rng.random() < 0.8:
                self.add("protover 2")
        if rng.random() < 0.5:
            self.add("variant " + rng.choice(VARIANTS[:6]))
        for _ in range(rng.randint(3, 40)):
            self.step()
        self.add("quit")
        ends = ["\r\n" if rng.random() < 0.1 else "\n" for _ in self.lines]
        data = "".join(l + e for l, e in zip(self.lines, ends)).encode("latin-1")
        if rng.random() < 0.15:
            data = data[:rng.randrange(len(data) + 1)]  # end of input anywhere
        return data


UCI_VARIANTS = ["chess", "crazyhouse", "bughouse", "suicide", "giveaway", "losers", "atomic", "",
                "CRAZYHOUSE"]
UCI_GO = ["go depth 2", "go depth 3", "go movetime 20", "go nodes 3000", "go wtime 500 btime 500",
          "go wtime 300 btime 900 winc 10 binc 10 movestogo 3", "go infinite", "go ponder wtime 400 btime 400",
          "go mate 2", "go depth 2 searchmoves e2e4 d2d4 P@e4 zz", "go wtime -5 btime 99999999999999999999 depth 4",
          "go wtime 99999999999999999999 btime -5 depth 4",
          "go", "go depth", "go movetime x", "go nodes -1 depth 2"]


class UciSession:
    """A UCI session: options, positions valid and broken, and searches
    interrupted by isready, stop, ponderhit and other commands."""

    def __init__(self, rng):
        self.rng = rng
        self.lines = []

    def position(self):
        rng = self.rng
        moves = rng.choice(GAME_LINES)[:rng.randint(0, 12)] + [rng.choice(MOVES) for _ in range(rng.randint(0, 2))]
        head = "position startpos" if rng.random() < 0.5 else "position fen " + a_fen(rng)
        line = head + (" moves " + " ".join(moves) if moves or rng.random() < 0.1 else "")
        return line if rng.random() < 0.9 else mutate(rng, line)

    def build(self):
        rng = self.rng
        add = self.lines.append
        add("uci")
        for _ in range(rng.randint(2, 25)):
            r = rng.random()
            if r < 0.15:
                add("setoption name UCI_Variant value " + rng.choice(UCI_VARIANTS))
            elif r < 0.22:
                add(rng.choice(["setoption name Hash value " + a_number(rng), "setoption name OwnBook value " +
                                rng.choice(["true", "false", "x", ""]), "setoption name Nope value 1",
                                "setoption name SuicideTables value true", "setoption", "setoption name",
                                "setoption name MultiPV value " + rng.choice(["1", "3", "500", "0", "x"])]))
            elif r < 0.45:
                add(self.position())
            elif r < 0.75:
                add(rng.choice(UCI_GO))
                for _ in range(rng.randint(0, 3)):
                    add(rng.choice(["isready", "isready", "stop", "ponderhit", self.position(), "ucinewgame",
                                    garbage(rng)]))
                if rng.random() < 0.8:
                    add(rng.choice(["stop", "ponderhit", "stop"]))
            elif r < 0.85:
                add(rng.choice(["isready", "ucinewgame", "stop", "ponderhit", "debug on", "uci"]))
            else:
                add(garbage(rng))
        add("isready")
        add("quit")
        ends = ["\r\n" if rng.random() < 0.1 else "\n" for _ in self.lines]
        data = "".join(l + e for l, e in zip(self.lines, ends)).encode("latin-1")
        if rng.random() < 0.15:
            data = data[:rng.randrange(len(data) + 1)]  # end of input anywhere
        return data


def judge_uci(data, out, err, returncode, timed_out):
    if timed_out:
        return "hang"
    if err:
        return "standard error: " + err[:300].decode("latin-1")
    if returncode != 0:
        return "exit status %d" % returncode
    # Every whole "isready" line before the "quit" is answered.
    asked = 0
    for line in data.split(b"\n")[:-1]:
        line = line.rstrip(b"\r")
        if line == b"quit":
            break
        asked += line == b"isready"
    if out.count(b"readyok\n") < asked:
        return "%d isready, %d readyok" % (asked, out.count(b"readyok\n"))
    # A session opened by "uci" shows nothing but UCI lines, each on its own.
    if data.startswith(b"uci\n") or data.startswith(b"uci\r\n"):
        for line in out.split(b"\n")[:-1]:
            if not line.startswith(UCI_REPLIES):
                return "not a UCI line: %r" % line[:200]
    return None


UCI_REPLIES = (b"id name ", b"id author ", b"option name ", b"uciok", b"readyok", b"info ", b"bestmove ")


def pings_read_as_commands(data):
    """The pings the engine takes as commands, up to the "quit" (or the
    "exit" outside analysis) that ends it: the lines a "test" or "prove"
    reads as its answers are not commands. Also returns the exit status to
    expect: 1 when a line starting with "book" (a BinBook build, here always
    without a PGN file) ends the program by design, else 0."""
    expected = []
    status = 0
    skip = 0
    analysing = False
    console = True

    def command(low, word):
        # At the console a command word must be the whole first word.
        if not low.startswith(word):
            return False
        rest = low[len(word):]
        return not console or rest == b"" or rest.startswith(b" ")

    lines = data.split(b"\n")
    complete = lines[:-1]  # the last piece has no line end (or is empty)
    for raw in complete:
        line = raw[:255].rstrip(b"\r")
        if b"\x00" in line:
            line = line[:line.index(b"\x00")]
        if skip:
            skip -= 1
            continue
        low = line if b"setboard" in line else line.lower()
        if low == b"xboard" or command(low, b"protover"):
            console = False
        if command(low, b"test"):
            skip = 2
        elif command(low, b"prove"):
            skip = 1
        elif command(low, b"book"):
            status = 1
            break
        elif command(low, b"analyze"):
            analysing = True
        elif low == b"exit" and analysing:
            analysing = False
        elif low == b"quit" or low == b"exit":
            break
        m = re.fullmatch(rb"ping (\d+)", line)
        if m and int(m.group(1)) <= 2 ** 31 - 1:
            expected.append(int(m.group(1)))
    return expected, status


def between(out, a, b):
    sa = out.find(b"pong %d\n" % a)
    sb = out.find(b"pong %d\n" % b)
    if sa < 0 or sb < 0 or sb < sa:
        return None
    return out[sa:sb]


def judge(session_checks, data, out, err, returncode, timed_out):
    if timed_out:
        return "hang"
    if err:
        return "standard error: " + err[:300].decode("latin-1")
    expected, status = pings_read_as_commands(data)
    if returncode != status:
        return "exit status %d" % returncode
    pongs = set(int(x) for x in PONG_RE.findall(out))
    for n in expected:
        if n not in pongs:
            return "ping %d got no pong" % n
    for kind, a, b in session_checks:
        part = between(out, a, b)
        if part is None:
            continue  # markers cut off by the end of input
        counts = PERFT_RE.findall(part)
        if len(counts) != 2:
            continue
        if kind == "setboard":
            if b"Illegal position" in part and counts[0] != counts[1]:
                return "refused setboard changed the position: perft %s then %s" % (
                    counts[0][1].decode(), counts[1][1].decode())
        elif kind == "undo":
            if b"Illegal move" in part or b"refused" in part or b"Game record full" in part:
                continue
            if counts[0] != counts[1]:
                return "move and undo changed the position: perft %s then %s" % (
                    counts[0][1].decode(), counts[1][1].decode())
    return None


# Names the engine reads or writes in its directory, and what may be planted
# there instead of them.
PLANT_NAMES = ["normal.opn", "zh.opn", "suicide.opn", "losers.opn", "bug.opn", "kolvo.rc", "stb/2pieces.bin",
               "stb/NNN.bin", "stb/KKK.bin", "nbook.bin", "zbook.bin", "sbook.bin", "lbook.bin", "standard.lrn",
               "bug.lrn", "suicide.lrn", "losers.lrn", "planted.epd", "stb/2pieces.bin.tmp",
               "nbook.bin.own.1", "nbook.bin.new.1"]
PLANT_TARGETS = ["/dev/zero", "/dev/null", "/dev/full", "/dev/urandom", "victim", "VICTIM", "nowhere", "stb"]
VICTIM_TEXT = b"somebody else's file\n" * 8


def plan_plants(rng):
    """The files planted before a session: ("fifo", name) or ("link", name,
    target); VICTIM stands for the victim's absolute path."""
    if rng.random() < 0.5:
        return []
    plants = []
    for name in rng.sample(PLANT_NAMES, rng.randint(1, 6)):
        if rng.random() < 0.4:
            plants.append(("fifo", name))
        else:
            plants.append(("link", name, rng.choice(PLANT_TARGETS)))
    return plants


def plant(work, plants):
    os.makedirs(os.path.join(work, "stb"), exist_ok=True)
    with open(os.path.join(work, "victim"), "wb") as f:
        f.write(VICTIM_TEXT)
    for p in plants:
        path = os.path.join(work, p[1])
        unplant_one(path)
        if p[0] == "fifo":
            os.mkfifo(path)
        else:
            os.symlink(os.path.join(work, "victim") if p[2] == "VICTIM" else p[2], path)


def unplant_one(path):
    if os.path.islink(path) or os.path.exists(path):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        else:
            os.remove(path)


def victim_changed(work):
    """Why the planted links' target is no longer as it was, or None."""
    path = os.path.join(work, "victim")
    if os.path.islink(path) or not os.path.isfile(path):
        return "the victim file was replaced"
    with open(path, "rb") as f:
        if f.read() != VICTIM_TEXT:
            return "a write went through a planted link to the victim file"
    return None


def unplant(work, plants):
    for p in plants:
        unplant_one(os.path.join(work, p[1]))


def run_engine(engine, data, work, timeout):
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = "detect_leaks=1:halt_on_error=1:abort_on_error=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    try:
        p = subprocess.run([engine], input=data, cwd=work, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout, env=env)
        return p.stdout, p.stderr, p.returncode, False
    except subprocess.TimeoutExpired as e:
        return e.stdout or b"", e.stderr or b"", -1, True


def prepare_dir(work, root):
    epd = os.path.join(root, "data", "kolvo.epd")
    if os.path.exists(epd):
        shutil.copy(epd, os.path.join(work, "suite.epd"))
    with open(os.path.join(work, "broken.epd"), "wb") as f:
        f.write(b"\n# comment\nrnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[x w - - bm e4;\n"
                b"8/8/8/8/8/8/8/8 w - - bm Ke1;\n" + b"k" * 3000 + b"\n\x00\xff bm am\n"
                b"4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"a;b bm x\"; am\n")


def worker(args):
    engine, root, seed, first, count, timeout, faults_dir, uci_sessions = args
    work = tempfile.mkdtemp(prefix="kolvo-fuzz-")
    prepare_dir(work, root)
    found = []
    lines = 0
    try:
        for k in range(first, first + count):
            rng = random.Random("%d-%d" % (seed, k))
            s = Session(rng)
            runs = [("session", s.build(), lambda d, o, e, r, t, s=s: judge(s.checks, d, o, e, r, t))]
            # Every fourth number also runs a UCI session, from its own seed.
            if uci_sessions and k % 4 == 0:
                runs.append(("uci-session", UciSession(random.Random("uci-%d-%d" % (seed, k))).build(),
                             judge_uci))
            plants = plan_plants(random.Random("plant-%d-%d" % (seed, k)))
            for kind, data, judge_run in runs:
                lines += data.count(b"\n")
                plant(work, plants)
                out, err, rc, timed_out = run_engine(engine, data, work, timeout)
                why = judge_run(data, out, err, rc, timed_out) or victim_changed(work)
                unplant(work, plants)
                if why:
                    name = os.path.join(faults_dir, "%s-%d-%d" % (kind, seed, k))
                    os.makedirs(faults_dir, exist_ok=True)
                    with open(name + ".in", "wb") as f:
                        f.write(data)
                    if plants:
                        with open(name + ".plant", "w") as f:
                            f.write("".join(" ".join(p) + "\n" for p in plants))
                    with open(name + ".txt", "wb") as f:
                        f.write(why.encode("latin-1", "replace") + b"\n---- stderr\n" + err +
                                b"\n---- stdout (last 4000 bytes)\n" + out[-4000:])
                    found.append((k, kind + ": " + why))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return count, lines, found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("engine")
    ap.add_argument("--sessions", type=int, default=200)
    ap.add_argument("--start", type=int, default=0, help="number of the first session")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=60)
    ap.add_argument("--faults", default="fuzz-faults")
    ap.add_argument("--replay")
    ap.add_argument("--no-uci", action="store_true", help="no UCI sessions (every fourth number adds one)")
    ap.add_argument("--progress", action="store_true", help="a line after every finished chunk")
    a = ap.parse_args()
    engine = os.path.abspath(a.engine)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if a.replay:
        work = tempfile.mkdtemp(prefix="kolvo-fuzz-")
        prepare_dir(work, root)
        with open(a.replay, "rb") as f:
            data = f.read()
        # The files planted for the session, when it had some.
        plant_file = a.replay[:-len(".in")] + ".plant" if a.replay.endswith(".in") else None
        if plant_file and os.path.exists(plant_file):
            with open(plant_file) as f:
                plant(work, [tuple(line.split()) for line in f if line.strip()])
        out, err, rc, timed_out = run_engine(engine, data, work, a.timeout)
        why = victim_changed(work)
        if why:
            print(why)
        shutil.rmtree(work, ignore_errors=True)
        sys.stdout.buffer.write(out[-6000:])
        sys.stdout.buffer.write(err)
        print("\nexit status %d%s" % (rc, ", timed out" if timed_out else ""))
        return
    chunk = max(1, min(200, a.sessions // (a.jobs * 4) or 1))
    tasks = []
    first = a.start
    while first < a.start + a.sessions:
        n = min(chunk, a.start + a.sessions - first)
        tasks.append((engine, root, a.seed, first, n, a.timeout, os.path.abspath(a.faults), not a.no_uci))
        first += n
    sessions = lines = 0
    faults = []
    with multiprocessing.Pool(a.jobs) as pool:
        for count, n_lines, found in pool.imap_unordered(worker, tasks):
            sessions += count
            lines += n_lines
            faults.extend(found)
            for k, why in found:
                print("fault in session %d (seed %d): %s" % (k, a.seed, why), flush=True)
            if a.progress:
                print("%d sessions, %d faults" % (sessions, len(faults)), flush=True)
    print("sessions: %d  lines: %d  faults: %d  (seed %d)" % (sessions, lines, len(faults), a.seed))
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
