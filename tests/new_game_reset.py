#!/usr/bin/env python3
"""Checks that every way of starting a game, and the "Clear Hash" button,
leaves the engine as a fresh process would be: a fixed-depth search after
another search and the reset must count exactly the nodes that the same
search counts as the first one of a fresh process.

Usage: new_game_reset.py ENGINE [DEPTH]

Each case runs in a fresh process (in an empty temporary directory): a
first search of the position, the reset, then the measured search of the
same position, through UCI or xboard. Every search profile is tried.
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

FEN = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8"
TIMEOUT = 300

# Lines sent after the first search, before the measured one.
UCI_RESETS = {
    "ucinewgame": ["ucinewgame"],
    "UCI_Variant": ["setoption name UCI_Variant value chess"],
    "UCI_Variant from losers": ["setoption name UCI_Variant value losers", "position startpos moves e2e4",
                                "go depth 5", None, "setoption name UCI_Variant value chess"],
    # (None: wait for the search sent before to end.)
    "Clear Hash": ["setoption name Clear Hash"],
}
# The first search plays its move; where the game goes on, "undo" takes it
# back, so that the game (its fifty-move count) is the fresh process's.
XBOARD_RESETS = {
    "new": ["new"],
    "reset": ["reset"],
    "variant": ["force", "undo", "variant normal"],
    "new after crazyhouse": ["new", "variant crazyhouse", "force", "sd 5", "go", None, "new"],
    "Clear Hash": ["force", "undo", "option Clear Hash"],
}


class Engine:
    def __init__(self, engine, profile, work):
        args = [engine] + (["--search", profile] if profile != "classic" else [])
        self.proc = subprocess.Popen(args, cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.buffer = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def lines_until(self, done):
        """Reads lines up to the first for which done(line) holds."""
        lines = []
        deadline = time.time() + TIMEOUT
        while True:
            while b"\n" in self.buffer:
                raw, self.buffer = self.buffer.split(b"\n", 1)
                line = raw.decode("utf-8", "replace")
                lines.append(line)
                if done(line):
                    return lines
            left = deadline - time.time()
            ready, _, _ = select.select([self.proc.stdout], [], [], max(left, 0))
            if not ready:
                raise RuntimeError("no answer within %d s; last lines: %r" % (TIMEOUT, lines[-5:]))
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("engine ended; last lines: %r" % lines[-5:])
            self.buffer += chunk

    def close(self):
        """Ends the engine; returns its exit status and standard error."""
        self.send("quit")
        try:
            _, err = self.proc.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            _, err = self.proc.communicate()
        return self.proc.returncode, err.decode("utf-8", "replace")


class Uci(Engine):
    def start(self):
        self.send("uci")
        self.lines_until(lambda l: l == "uciok")
        self.send("setoption name OwnBook value false")

    def finish(self):
        """Waits for the search sent last to end."""
        self.lines_until(lambda l: l.startswith("bestmove"))

    def search(self, depth):
        self.send("position fen " + FEN)
        self.send("go depth %d" % depth)
        nodes = [int(m.group(1)) for l in self.lines_until(lambda l: l.startswith("bestmove"))
                 for m in [re.search(r" nodes (\d+) ", l)] if m]
        return nodes[-1] if nodes else None


THINKING = re.compile(r"^\s*\d+\s+-?\d+\s+\d+\s+(\d+)\s")


class Xboard(Engine):
    def start(self):
        for line in ["xboard", "protover 2", "easy", "post", "option OwnBook=0"]:
            self.send(line)

    def finish(self):
        self.lines_until(lambda l: l.startswith("move "))

    def search(self, depth):
        for line in ["force", "setboard " + FEN, "sd %d" % depth, "go"]:
            self.send(line)
        nodes = [int(m.group(1)) for l in self.lines_until(lambda l: l.startswith("move "))
                 for m in [THINKING.match(l)] if m]
        return nodes[-1] if nodes else None


def run(kind, engine, profile, depth, reset):
    """Nodes of the search after reset (the first search when reset is None)."""
    work = tempfile.mkdtemp(prefix="kolvo-reset-")
    try:
        e = kind(engine, profile, work)
        e.start()
        if reset is not None:
            e.search(depth)
            for line in reset:
                if line is None:
                    e.finish()
                else:
                    e.send(line)
        nodes = e.search(depth)
        status, err = e.close()
        if status != 0 or err:
            raise RuntimeError("exit status %d, stderr %r" % (status, err[:500]))
        return nodes
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip().splitlines()[4], file=sys.stderr)
        return 2
    engine = os.path.abspath(sys.argv[1])
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    failures = 0
    for profile in ["classic", "modern"]:
        fresh = run(Uci, engine, profile, depth, None)
        checks = [("xboard", "fresh", Xboard, None)]
        checks += [("uci", name, Uci, lines) for name, lines in UCI_RESETS.items()]
        checks += [("xboard", name, Xboard, lines) for name, lines in XBOARD_RESETS.items()]
        print("%s: a fresh process searches %s nodes" % (profile, fresh))
        if fresh is None:
            failures += 1
            continue
        for protocol, name, kind, lines in checks:
            nodes = run(kind, engine, profile, depth, lines)
            ok = nodes == fresh
            failures += not ok
            print("%s %s %s: %s nodes%s" % ("ok  " if ok else "FAIL", protocol, name, nodes,
                                            "" if ok else " (fresh: %d)" % fresh))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
