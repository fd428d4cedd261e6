#!/usr/bin/env python3
"""Plays bughouse matches between two teams of two xboard engines.

Usage: bench/bughouse_referee.py [options] TEAM1 TEAM2

A team is two engine names joined by "+": kolvo+kolvo, fsf+fsf, kolvo+fsf.
The first member of a team plays white on board A, the second black on
board B; the teams change places every other game. "kolvo" is
build/release/kolvo (or --kolvo PATH), "fsf" is fairy-stockfish in its
xboard mode.

The referee keeps both boards and the four clocks, sends each engine the
opponent's moves with "time"/"otim" before them and, after every move on
either board, the "holding" line of its board; a captured piece goes to the
hand of the captor's partner (a promoted piece as a pawn). "tellics ptell X"
from an engine reaches its partner as "ptell X" and is written into the game
record. Every move is checked by fairy-stockfish (UCI, bughouse rules) before
it is played. A game ends when either board ends: mate (a check that no drop
could block, even with pieces still to come), a flag, a resignation
("tellics resign" or "resign"), an illegal move, or an engine that dies or
stops answering; both boards are written as PGN (coordinate moves, tells and
clock figures as comments).

Options: --games N (default 2), --base SECONDS per player (default 60),
--inc SECONDS (default 0), --pgn FILE, --log FILE (every line exchanged),
--kolvo PATH, --fsf-skill N (fairy-stockfish "Skill Level", -20..20).
The last line printed is the summary: score, results by reason, tells.
"""
import argparse
import collections
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FSF = shutil.which("fairy-stockfish") or "/usr/games/fairy-stockfish"
PIECES = "PNBRQ"


class Engine:
    """An xboard engine process, read line by line without blocking."""

    def __init__(self, kind, label, args, log):
        self.kind, self.label, self.log = kind, label, log
        self.workdir = tempfile.mkdtemp(prefix="bug-%s-" % kind)
        cmd = [args.kolvo] if kind == "kolvo" else [FSF]
        self.proc = subprocess.Popen(cmd, cwd=self.workdir, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.fd = self.proc.stdout.fileno()
        os.set_blocking(self.fd, False)
        self.buf = b""
        self.lines = collections.deque()
        self.dead = False
        self.usermove = kind == "fsf"
        self.send("xboard")
        self.send("protover 2")
        if kind == "fsf":
            self.wait_for(lambda l: "done=1" in l, 10)
            self.send("accepted usermove")
            if args.fsf_skill is not None:
                self.send("option Skill Level=%d" % args.fsf_skill)
        else:
            self.wait_for(lambda l: "done=1" in l, 10)

    def send(self, text):
        if self.dead:
            return
        self.log.write("%.3f > %s: %s\n" % (time.time(), self.label, text))
        try:
            self.proc.stdin.write((text + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            self.dead = True

    def send_move(self, move):
        self.send(("usermove " if self.usermove else "") + move)

    def pump(self):
        """Reads what is there; returns False at end of output."""
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return True
        if not data:
            self.dead = True
            return False
        self.buf += data
        while b"\n" in self.buf:
            line, self.buf = self.buf.split(b"\n", 1)
            text = line.decode("utf-8", "replace").rstrip("\r")
            self.log.write("%.3f < %s: %s\n" % (time.time(), self.label, text))
            self.lines.append(text)
        return True

    def wait_for(self, pred, timeout):
        end = time.time() + timeout
        while time.time() < end and not self.dead:
            while self.lines:
                if pred(self.lines.popleft()):
                    return True
            r, _, _ = select.select([self.fd], [], [], max(0.0, end - time.time()))
            if r:
                self.pump()
        return False

    def sync(self, n, timeout=30):
        """ping/pong: everything the engine said before is then read."""
        self.send("ping %d" % n)
        ok = self.wait_for(lambda l: l.strip() == "pong %d" % n, timeout)
        self.lines.clear()
        return ok

    def close(self):
        self.send("quit")
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)


class Oracle:
    """fairy-stockfish in UCI mode, bughouse rules: legal moves and the FEN
    after a move."""

    def __init__(self):
        self.proc = subprocess.Popen([FSF], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.cmd("uci", "uciok")
        self.cmd("setoption name UCI_Variant value bughouse")
        self.cmd("isready", "readyok")

    def cmd(self, text, until=None):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        out = []
        if until is None:
            return out
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("oracle died")
            line = line.rstrip("\n")
            out.append(line)
            if line.startswith(until):
                return out

    def legal_moves(self, fen):
        self.cmd("position fen " + fen)
        out = self.cmd("go perft 1", "Nodes searched")
        return {l.split(":")[0] for l in out if ": " in l and not l.startswith("Nodes")}

    def after(self, fen, move):
        """(FEN without hands, in check) after the move."""
        self.cmd("position fen %s moves %s" % (fen, move))
        out = self.cmd("d", "Checkers")
        new_fen = next(l[5:] for l in out if l.startswith("Fen: "))
        checkers = next(l for l in out if l.startswith("Checkers")).split(":", 1)[1].strip()
        return new_fen, bool(checkers)

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.wait()


def expand_placement(placement):
    """Square name -> piece letter (with "~" when promoted)."""
    board = {}
    for r, row in enumerate(placement.split("/")):
        rank = 8 - r
        f = 0
        i = 0
        while i < len(row):
            c = row[i]
            if c.isdigit():
                f += int(c)
            else:
                promoted = i + 1 < len(row) and row[i + 1] == "~"
                board["abcdefgh"[f] + str(rank)] = c + ("~" if promoted else "")
                f += 1
                if promoted:
                    i += 1
            i += 1
    return board


class Board:
    def __init__(self, name):
        self.name = name
        # placement, side, castling, ep, halfmove, fullmove (no hands)
        self.fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
        self.hand = {"w": collections.Counter(), "b": collections.Counter()}
        self.moves = []  # (move, comment)
        self.pending_comments = []

    def side(self):
        return self.fen.split()[1]

    def fen_with_hands(self, extra=None):
        parts = self.fen.split()
        placement = parts[0].split("[")[0]
        hw = "".join(p * self.hand["w"][p] for p in PIECES)
        hb = "".join(p.lower() * self.hand["b"][p] for p in PIECES)
        if extra:
            hw += extra if extra.isupper() else ""
            hb += extra if extra.islower() else ""
        return "%s[%s%s] %s" % (placement, hw, hb, " ".join(parts[1:]))

    def holding_line(self):
        hw = "".join(p * self.hand["w"][p] for p in PIECES)
        hb = "".join(p * self.hand["b"][p] for p in PIECES)
        return "holding [%s] [%s]" % (hw, hb)


def normalise(move):
    """Coordinate text as fairy-stockfish's UCI writes it (drops upper case)."""
    move = move.strip()
    if len(move) >= 2 and move[1] == "@":
        return move[0].upper() + move[1:].lower()
    return move.lower()


class Game:
    def __init__(self, seats, args, log, oracle, number):
        # seats: {("A","w"): Engine, ("A","b"): ..., ("B","w"): ..., ("B","b"): ...}
        self.seats, self.args, self.log, self.oracle = seats, args, log, oracle
        self.number = number
        self.boards = {"A": Board("A"), "B": Board("B")}
        base = int(args.base * 1000)
        self.clock = {seat: base for seat in seats}
        self.turn_start = {}
        self.result = None  # (winning team 1/2 or 0 for a draw, reason)
        self.tells = []
        self.rejected = []

    @staticmethod
    def team_of(seat):
        board, colour = seat
        return 1 if (board, colour) in (("A", "w"), ("B", "b")) else 2

    @staticmethod
    def partner_of(seat):
        board, colour = seat
        return ("B" if board == "A" else "A", "b" if colour == "w" else "w")

    @staticmethod
    def opponent_of(seat):
        board, colour = seat
        return (board, "b" if colour == "w" else "w")

    def end(self, winner_team, reason):
        if self.result is None:
            self.result = (winner_team, reason)
            self.log.write("RESULT game %d: %s %s\n" % (self.number, winner_team, reason))

    def lose(self, seat, reason):
        self.end(3 - self.team_of(seat), "%s %s %s" % (seat[0], "White" if seat[1] == "w" else "Black", reason))

    def send_clocks(self, seat):
        e = self.seats[seat]
        e.send("time %d" % max(0, self.clock[seat] // 10))
        e.send("otim %d" % max(0, self.clock[self.opponent_of(seat)] // 10))

    def start(self):
        for seat, e in self.seats.items():
            e.send("new")
            e.send("variant bughouse")
            partner = self.seats[self.partner_of(seat)]
            e.send("partner %s" % partner.label)
            base_min = self.args.base / 60.0
            if self.args.base % 60 == 0:
                e.send("level 0 %d %d" % (self.args.base // 60, self.args.inc))
            else:
                e.send("level 0 %d:%02d %d" % (int(base_min), self.args.base % 60, self.args.inc))
            e.send("post")
            e.send("holding [] []")
        now = time.time()
        for b in "AB":
            seat = (b, "w")
            self.send_clocks(seat)
            self.seats[seat].send("go")
            self.turn_start[b] = now

    def running_seat(self, b):
        return (b, self.boards[b].side())

    def play_move(self, seat, text, now):
        b = seat[0]
        board = self.boards[b]
        elapsed = int((now - self.turn_start[b]) * 1000)
        self.clock[seat] -= elapsed
        if self.clock[seat] < 0:
            self.lose(seat, "forfeits on time")
            return
        self.clock[seat] += self.args.inc * 1000
        move = normalise(text)
        fen = board.fen_with_hands()
        if move not in self.oracle.legal_moves(fen):
            self.lose(seat, "forfeits by illegal move %s" % text)
            return
        before = expand_placement(board.fen.split()[0])
        new_fen, checked = self.oracle.after(fen, move)
        parts = new_fen.split()
        board.fen = " ".join([parts[0].split("[")[0]] + parts[1:])
        colour = seat[1]
        captured = None
        if move[1] == "@":
            board.hand[colour][move[0]] -= 1
        else:
            target = move[2:4]
            if target in before:
                captured = before[target]
            elif before.get(move[0:2], "").upper() == "P" and move[0] != move[2]:
                captured = "p" if colour == "w" else "P"  # en passant
        comment = "%.1fs" % (elapsed / 1000.0)
        board.moves.append([text.strip(), comment])
        self.turn_start[b] = now
        opp = self.opponent_of(seat)
        self.send_clocks(opp)
        self.seats[opp].send_move(move)
        for s in ((b, "w"), (b, "b")):
            self.seats[s].send(board.holding_line())
        if captured:
            kind = "P" if captured.endswith("~") else captured[0].upper()
            other = self.boards["B" if b == "A" else "A"]
            # The captured piece keeps its colour: it is the captor's partner's now.
            other.hand["b" if colour == "w" else "w"][kind] += 1
            ob = other.name
            for s in ((ob, "w"), (ob, "b")):
                self.seats[s].send(other.holding_line())
        self.check_end(b)
        if captured and self.result is None:
            self.check_end("B" if b == "A" else "A")

    def check_end(self, b):
        board = self.boards[b]
        seat = self.running_seat(b)
        fen = board.fen_with_hands()
        if self.oracle.legal_moves(fen):
            return
        # No move with the pieces in hand: mate only when no drop of any
        # kind could help either; otherwise the player waits for pieces.
        extra = "PNBRQ" if seat[1] == "w" else "pnbrq"
        full = board.fen_with_hands(extra)
        self.oracle.cmd("position fen " + fen)
        out = self.oracle.cmd("d", "Checkers")
        checked = bool(next(l for l in out if l.startswith("Checkers")).split(":", 1)[1].strip())
        if self.oracle.legal_moves(full):
            return
        if checked:
            self.lose(seat, "checkmated")
        else:
            self.end(0, "%s stalemate" % b)

    def handle_line(self, seat, line, now):
        e = self.seats[seat]
        words = line.split()
        if not words:
            return
        if words[0] == "move" and len(words) >= 2:
            b = seat[0]
            if self.running_seat(b) != seat:
                self.lose(seat, "moved out of turn (%s)" % words[1])
                return
            self.play_move(seat, words[1], now)
        elif line.startswith("tellics ptell "):
            text = line[len("tellics ptell "):]
            partner = self.partner_of(seat)
            self.seats[partner].send("ptell " + text)
            self.tells.append((e.label, seat, text))
            board = self.boards[seat[0]]
            if board.moves:
                board.moves[-1][1] += " ptell %s%s: %s" % (seat[0], seat[1], text)
            else:
                board.pending_comments.append("ptell %s%s: %s" % (seat[0], seat[1], text))
        elif line.startswith("tellics resign") or words[0] == "resign":
            self.lose(seat, "resigns")
        elif line.startswith("tellics "):
            self.tells.append((e.label, seat, line))
        elif words[0] == "Illegal" and "move" in line:
            # The engine refused a move the oracle accepted.
            self.rejected.append((e.label, line))

    def run(self):
        self.start()
        fd_seat = {e.fd: seat for seat, e in self.seats.items()}
        wall_end = time.time() + 4 * self.args.base + 600
        while self.result is None:
            now = time.time()
            if now > wall_end:
                self.end(0, "wall-clock limit")
                break
            # The first clock to fall decides the timeout.
            timeout = 1.0
            for b in "AB":
                seat = self.running_seat(b)
                left = self.clock[seat] / 1000.0 - (now - self.turn_start[b])
                if left < 0:
                    self.lose(seat, "forfeits on time")
                    break
                timeout = min(timeout, left + 0.01)
            if self.result is not None:
                break
            for seat, e in self.seats.items():
                if e.dead:
                    self.lose(seat, "engine died")
                    break
            if self.result is not None:
                break
            fds = [e.fd for e in self.seats.values() if not e.dead]
            ready, _, _ = select.select(fds, [], [], max(0.0, timeout))
            now = time.time()
            for fd in ready:
                seat = fd_seat[fd]
                e = self.seats[seat]
                if not e.pump():
                    continue
                while e.lines and self.result is None:
                    self.handle_line(seat, e.lines.popleft(), now)
            for seat, e in self.seats.items():
                while e.lines and self.result is None:
                    self.handle_line(seat, e.lines.popleft(), now)
        return self.result

    def pgn(self, names):
        winner, reason = self.result
        out = []
        for b in "AB":
            board = self.boards[b]
            white, black = self.seats[(b, "w")], self.seats[(b, "b")]
            wt = self.team_of((b, "w"))
            res = "1/2-1/2" if winner == 0 else ("1-0" if winner == wt else "0-1")
            out.append('[Event "Bughouse referee game %d"]' % self.number)
            out.append('[Board "%s"]' % b)
            out.append('[White "%s"]' % white.label)
            out.append('[Black "%s"]' % black.label)
            out.append('[Variant "bughouse"]')
            out.append('[TimeControl "%d+%d"]' % (self.args.base, self.args.inc))
            out.append('[Result "%s"]' % res)
            out.append('[Termination "%s"]' % reason)
            out.append("")
            text = []
            for c in board.pending_comments:
                text.append("{%s}" % c.replace("}", ")"))
            for i, (m, c) in enumerate(board.moves):
                if i % 2 == 0:
                    text.append("%d." % (i // 2 + 1))
                text.append(m)
                text.append("{%s}" % c.replace("}", ")").replace("{", "("))
            text.append(res)
            line = ""
            for w in text:
                if len(line) + len(w) + 1 > 79:
                    out.append(line)
                    line = w
                else:
                    line = (line + " " + w) if line else w
            out.append(line)
            out.append("")
        return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("team1")
    ap.add_argument("team2")
    ap.add_argument("--games", type=int, default=2)
    ap.add_argument("--base", type=int, default=60)
    ap.add_argument("--inc", type=int, default=0)
    ap.add_argument("--pgn", default="bughouse.pgn")
    ap.add_argument("--log", default=os.devnull)
    ap.add_argument("--kolvo", default=os.path.join(ROOT, "build", "release", "kolvo"))
    ap.add_argument("--fsf-skill", type=int, default=None)
    args = ap.parse_args()

    teams = [args.team1.split("+"), args.team2.split("+")]
    for t in teams:
        if len(t) != 2 or any(k not in ("kolvo", "fsf") for k in t):
            sys.exit("a team is two of kolvo, fsf joined by +, e.g. kolvo+fsf")

    log = open(args.log, "w", buffering=1)
    oracle = Oracle()
    # Engines by team and member; labels name them in the record.
    engines = {}
    for ti, t in enumerate(teams):
        for mi, kind in enumerate(t):
            label = "%s-%d%s" % (kind, ti + 1, "ab"[mi])
            engines[(ti, mi)] = Engine(kind, label, args, log)

    score = [0.0, 0.0]
    reasons = collections.Counter()
    tell_count = collections.Counter()
    tell_samples = collections.OrderedDict()
    illegal = 0
    rejected = 0
    pgn = open(args.pgn, "w")
    for g in range(args.games):
        first, second = (0, 1) if g % 2 == 0 else (1, 0)
        seats = {
            ("A", "w"): engines[(first, 0)], ("B", "b"): engines[(first, 1)],
            ("A", "b"): engines[(second, 0)], ("B", "w"): engines[(second, 1)],
        }
        for key, e in engines.items():
            if e.dead:
                engines[key] = Engine(e.kind, e.label, args, log)
        seats = {s: engines[k] for s, k in
                 zip(seats.keys(), [(first, 0), (first, 1), (second, 0), (second, 1)])}
        game = Game(seats, args, log, oracle, g + 1)
        winner, reason = game.run()
        # Team 1 of the game is the team on white of board A.
        if winner == 0:
            score[0] += 0.5
            score[1] += 0.5
        else:
            team_index = first if winner == 1 else second
            score[team_index] += 1
        kind_reason = reason.split(" ", 2)[-1] if winner else reason
        if "illegal" in reason or "died" in reason or "wall-clock" in reason or "out of turn" in reason:
            illegal += 1
        reasons[kind_reason.split(" (")[0]] += 1
        for label, seat, text in game.tells:
            # Figures vary (clock tells): counted by their text with N for numbers.
            key = "%s: %s" % (label.split("-")[0], re.sub(r"\d+", "N", text))
            tell_count[label.split("-")[0]] += 1
            short = key if len(key) < 100 else key[:97] + "..."
            tell_samples[short] = tell_samples.get(short, 0) + 1
        pgn.write(game.pgn(engines))
        pgn.flush()
        print("game %d: %s (%s) A: %s vs %s  B: %s vs %s  moves A %d B %d" % (
            g + 1, {0: "draw", 1: "team on A-white wins", 2: "team on A-black wins"}[winner], reason,
            seats[("A", "w")].label, seats[("A", "b")].label, seats[("B", "w")].label,
            seats[("B", "b")].label, len(game.boards["A"].moves), len(game.boards["B"].moves)),
            flush=True)
        # Settle every engine before the next game.
        rejected += len(game.rejected)
        for label, line in game.rejected:
            print("  %s: %s" % (label, line))
        for e in engines.values():
            e.send("?")  # ends a search that input alone does not end
            e.send("force")
            if not e.sync(1000 + g):
                print("  %s did not answer ping after game %d" % (e.label, g + 1))
                illegal += 1
    print("tells and server lines sent, by text:")
    for k, n in sorted(tell_samples.items(), key=lambda kv: -kv[1]):
        print("  %4d  %s" % (n, k))
    for e in engines.values():
        e.close()
    oracle.close()
    print("summary: %s %.1f - %.1f %s in %d games; endings %s; faults (illegal/died/hung) %d; moves refused by an engine %d; tells %s" % (
        args.team1, score[0], score[1], args.team2, args.games,
        dict(reasons), illegal, rejected, dict(tell_count)))


if __name__ == "__main__":
    main()
