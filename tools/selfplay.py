#!/usr/bin/env python3
"""Plays fairy-stockfish against itself for the shipped opening books.

Usage: selfplay.py VARIANT GAMES [--seed N] [--jobs N] [--nodes N] [--plies N]
  VARIANT  normal, crazyhouse, suicide or losers

Each game starts from a prefix of a line of Kolvo's text book for the rule set
(data/*.opn; a line is cut before its first move marked "?"), the line and the
prefix length drawn at random, and is then played on by fairy-stockfish with a
fixed node count per move, itself drawn per game from NODES..2*NODES so that
games from the same prefix differ. Games stop after PLIES plies (the book only
keeps the first 40) or when a side has no move. Everything random comes from
--seed: the same arguments give the same games (fairy-stockfish with one thread
and a fixed node count plays deterministically; each game gets a fresh
engine process).

Output on standard output: one line per game, "VARIANT EVENT MOVE ...", in game
order, for tools/uci_to_pgn.cpp.
"""
import argparse
import multiprocessing
import os
import random
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BOOKS = {"normal": "normal.opn", "crazyhouse": "zh.opn", "suicide": "suicide.opn", "losers": "losers.opn"}
ENGINE = "fairy-stockfish"


def book_lines(path):
    """The move lists of a text book, each cut before its first "?" move."""
    lines, moves, cur, in_comment = [], [], "", False
    cut = False
    prev_mark = False

    def end_move():
        nonlocal cur
        if len(cur) == 4 and not cut:
            moves.append(cur)
        cur = ""

    with open(path, encoding="latin-1") as f:
        text = f.read()
    for ch in text:
        if in_comment:
            in_comment = ch != "/"
            continue
        if ch == "/":
            in_comment = True
        elif ch == "\n":
            end_move()
            if moves:
                lines.append(moves)
            moves, cut, prev_mark = [], False, False
        elif ch in " \t\r":
            end_move()
            prev_mark = False
        elif ch in "!?=":
            # "?" alone marks a move Kolvo never plays: keep the line up to it.
            if ch == "?" and not prev_mark:
                cur = ""
                cut = True
            prev_mark = True
        else:
            if len(cur) == 4:
                end_move()
            cur += ch
            prev_mark = False
    return lines


class Engine:
    def __init__(self, variant):
        path = ENGINE if os.path.sep in ENGINE else (
            ENGINE if any(os.path.exists(os.path.join(d, ENGINE)) for d in os.environ.get("PATH", "").split(":"))
            else "/usr/games/" + ENGINE)
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        fsf_variant = "chess" if variant == "normal" else variant
        self.send("setoption name UCI_Variant value " + fsf_variant)
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 4")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, prefix):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("fairy-stockfish ended")
            if line.startswith(prefix):
                return line

    def play(self, moves, nodes, plies):
        self.send("isready")
        self.wait("readyok")
        moves = list(moves)
        while len(moves) < plies:
            self.send("position startpos moves " + " ".join(moves))
            self.send("go nodes %d" % nodes)
            best = self.wait("bestmove").split()
            if len(best) < 2 or best[1] in ("(none)", "0000"):
                break
            moves.append(best[1])
        return moves


    def close(self):
        self.send("quit")
        self.p.stdin.close()
        self.p.wait()


def play_one(job):
    # A fresh engine for every game: state left over from earlier searches
    # (beyond what ucinewgame clears) would make games depend on which worker
    # played which game before.
    index, variant, prefix, nodes, plies = job
    engine = Engine(variant)
    try:
        return index, engine.play(prefix, nodes, plies)
    finally:
        engine.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("variant", choices=sorted(BOOKS))
    ap.add_argument("games", type=int)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--nodes", type=int, default=1000)
    ap.add_argument("--plies", type=int, default=60)
    args = ap.parse_args()

    lines = book_lines(os.path.join(ROOT, "data", BOOKS[args.variant]))
    if not lines:
        sys.exit("no lines in the text book")
    rng = random.Random("%s/%d" % (args.variant, args.seed))
    jobs = []
    for i in range(args.games):
        line = rng.choice(lines)
        prefix = line[: rng.randint(1, len(line))]
        nodes = rng.randint(args.nodes, 2 * args.nodes)
        jobs.append((i, args.variant, prefix, nodes, args.plies))

    results = [None] * args.games
    with multiprocessing.Pool(args.jobs) as pool:
        for done, (i, moves) in enumerate(pool.imap_unordered(play_one, jobs, chunksize=4), 1):
            results[i] = moves
            if done % 500 == 0:
                print("%s: %d/%d games" % (args.variant, done, args.games), file=sys.stderr)
    for i, moves in enumerate(results):
        print("%s selfplay-%d %s" % (args.variant, i + 1, " ".join(moves)))


if __name__ == "__main__":
    main()
