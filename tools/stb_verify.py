#!/usr/bin/env python3
"""Checks generated suicide endgame tables against an independent solver and
against fairy-stockfish.

Usage: stb_verify.py DIR [--tables KNN,RBQ,...] [--samples N] [--fsf N]
       [--depth D] [--seed S]

DIR holds the "stb" directory written by "buildegtb". The solver here shares
no code with the engine: its own suicide move rules (compulsory captures,
promotion to Q, R, B, N or K, the side without pieces wins, a side without
moves wins with fewer pieces and draws with equal ones; no castling, no en
passant, as in the table positions) and a level-by-level fixed point over the
full boards (no symmetries), which gives the fastest win and the slowest loss.
It solves all two-piece materials and the listed three-piece tables (without
pawns: their promotions would need other three-piece tables) and compares
every valid entry. Then N positions sampled from all tables are searched by
fairy-stockfish ("suicide") to depth D; its mate scores give the verdict and
the distance.
"""
import os
import random
import subprocess
import sys
import time

LETTERS = "FPPNNKKRRQQBBE"
TYPE = {1: 0, 2: 0, 3: 1, 4: 1, 5: 5, 6: 5, 7: 3, 8: 3, 9: 4, 10: 4, 11: 2, 12: 2}
CODE_OF_LETTER = {"P": 1, "N": 3, "K": 5, "R": 7, "Q": 9, "B": 11}
PAIR = {}
n = 0
for a in range(6):
    for b in range(a, 6):
        PAIR[(a, b)] = n
        n += 1
WHITE_CODES = [3, 5, 7, 9, 11]
UNKNOWN = -128


def half(i):
    return 4 * (i // 8) + i % 8 if i % 8 < 4 else -1


def is_white(p):
    return p % 2 == 1


# --- move rules ---------------------------------------------------------
KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
ROOK = [(1, 0), (-1, 0), (0, 1), (0, -1)]
BISHOP = [(1, 1), (1, -1), (-1, 1), (-1, -1)]


def moves(pos):
    """pos = (side, ((square, piece), ...)) with side 1 white; yields children."""
    side, placed = pos
    occ = dict(placed)
    caps, quiet = [], []
    for sq, p in placed:
        if is_white(p) != (side == 1):
            continue
        f, r = sq % 8, sq // 8
        t = TYPE[p]

        def add(to, promo=None):
            target = occ.get(to)
            if target is not None and is_white(target) == is_white(p):
                return False
            new = dict(occ)
            del new[sq]
            new[to] = promo if promo else p
            child = (1 - side, tuple(sorted(new.items())))
            (caps if target is not None else quiet).append(child)
            return target is None

        if t == 0:
            up = 1 if is_white(p) else -1
            last = 7 if is_white(p) else 0
            promos = [q + (0 if is_white(p) else 1) for q in (9, 7, 11, 3, 5)]
            r1 = r + up
            if 0 <= r1 <= 7:
                one = r1 * 8 + f
                if one not in occ:
                    for q in (promos if r1 == last else [None]):
                        add(one, q)
                    start = 1 if is_white(p) else 6
                    two = (r + 2 * up) * 8 + f
                    if r == start and two not in occ:
                        add(two)
                for df in (-1, 1):
                    if 0 <= f + df <= 7:
                        to = r1 * 8 + f + df
                        if to in occ and is_white(occ[to]) != is_white(p):
                            for q in (promos if r1 == last else [None]):
                                add(to, q)
            continue
        steps = {1: KNIGHT, 5: KING}.get(t)
        if steps:
            for df, dr in steps:
                if 0 <= f + df <= 7 and 0 <= r + dr <= 7:
                    add((r + dr) * 8 + f + df)
            continue
        dirs = {2: BISHOP, 3: ROOK, 4: ROOK + BISHOP}[t]
        for df, dr in dirs:
            ff, rr = f + df, r + dr
            while 0 <= ff <= 7 and 0 <= rr <= 7:
                if not add(rr * 8 + ff):
                    break
                ff += df
                rr += dr
    return caps if caps else quiet


def counts(pos):
    side, placed = pos
    white = sum(1 for _, p in placed if is_white(p))
    mine = white if side == 1 else len(placed) - white
    return mine, len(placed) - mine


def terminal_for_parent(pos, kids):
    """Value of a terminal child for the side that moved into it, else None."""
    mine, theirs = counts(pos)
    if mine == 0:
        return -127
    if not kids:
        return -127 if mine < theirs else 126 if mine > theirs else 0
    return None


def to_parent(v):
    if v > 0:
        return 1 - v
    if UNKNOWN < v < 0:
        return -v - 1
    return v


class Solver:
    def __init__(self):
        self.value = {}
        self.kids = {}

    def add_material(self, white, black):
        """All positions of one white-piece list against one black list."""
        pieces = white + black
        todo = []
        for squares in placements(len(pieces)):
            placed = tuple(sorted(zip(squares, pieces)))
            if len(set(squares)) < len(squares):
                continue
            if any(TYPE[p] == 0 and (s < 8 or s > 55) for s, p in placed):
                continue
            for side in (0, 1):
                todo.append((side, placed))
        for pos in todo:
            if pos not in self.kids:
                self.kids[pos] = None

    def solve(self):
        # Close the set under moves, then iterate by levels (values of the
        # previous level only), fixing each position when it resolves.
        stack = [p for p, k in self.kids.items() if k is None]
        while stack:
            pos = stack.pop()
            if self.kids.get(pos) is not None:
                continue
            ks = moves(pos)
            self.kids[pos] = ks
            for c in ks:
                if c not in self.kids:
                    cm, ct = counts(c)
                    if cm == 0:
                        self.kids[c] = []
                        continue
                    self.kids[c] = None
                    stack.append(c)
        fixed = {}
        for pos, ks in self.kids.items():
            fixed[pos] = [terminal_for_parent(c, self.kids[c]) for c in ks]
        parents = {}
        for pos, ks in self.kids.items():
            for c in ks:
                parents.setdefault(c, []).append(pos)
        value = {}
        open_ = [p for p, ks in self.kids.items() if ks and counts(p)[0] > 0]
        while open_:
            new = {}
            for pos in open_:
                if pos in value:
                    continue
                best, unknown = UNKNOWN, False
                for c, t in zip(self.kids[pos], fixed[pos]):
                    v = t if t is not None else to_parent(value.get(c, UNKNOWN))
                    if v == UNKNOWN:
                        unknown = True
                    elif v > best:
                        best = v
                if best > 0 or (best < 0 and best != UNKNOWN and not unknown):
                    new[pos] = best
            value.update(new)
            nxt = set()
            for c in new:
                for p in parents.get(c, ()):
                    if p not in value:
                        nxt.add(p)
            open_ = list(nxt)
        self.value = value

    def table_value(self, pos, three):
        ks = self.kids.get(pos)
        if not ks:  # no move
            if three:
                return 126 if pos[0] == 1 else -127
            return 0
        return self.value.get(pos, 0)


def placements(k):
    if k == 0:
        yield ()
        return
    for rest in placements(k - 1):
        for s in range(64):
            yield rest + (s,)


# --- table files --------------------------------------------------------
def two_piece_entries(data, a, b):
    t = PAIR[(TYPE[a], TYPE[b])] * 4096
    for side in (0, 1):
        for w in range(64):
            if half(w) < 0 or (TYPE[a] == 0 and not 8 <= w <= 55):
                continue
            for bq in range(64):
                if bq == w or (TYPE[b] == 0 and not 8 <= bq <= 55):
                    continue
                v = data[t + (side * 32 + half(w)) * 64 + bq]
                yield (side, tuple(sorted([(w, a), (bq, b)]))), v


def three_entries(data, x, y, z):
    for side in (0, 1):
        for w in range(64):
            if half(w) < 0 or (TYPE[x] == 0 and not 8 <= w <= 55):
                continue
            for b1 in range(64):
                if b1 == w or (TYPE[y] == 0 and not 8 <= b1 <= 55):
                    continue
                for b2 in range(64):
                    if b2 in (w, b1) or (TYPE[z] == 0 and not 8 <= b2 <= 55):
                        continue
                    v = data[((side * 32 + half(w)) * 64 + b1) * 64 + b2]
                    yield (side, tuple(sorted([(w, x), (b1, y), (b2, z)]))), v


def signed(b):
    return b - 256 if b > 127 else b


def verdict(v):
    return "win" if v > 0 else "loss" if v < 0 else "draw"


def fen_of(pos):
    side, placed = pos
    occ = dict(placed)
    rows = []
    for r in range(7, -1, -1):
        row, gap = "", 0
        for f in range(8):
            p = occ.get(r * 8 + f)
            if p is None:
                gap += 1
                continue
            if gap:
                row += str(gap)
                gap = 0
            ch = LETTERS[p]
            row += ch if is_white(p) else ch.lower()
        if gap:
            row += str(gap)
        rows.append(row)
    return "/".join(rows) + (" w" if side == 1 else " b") + " - - 0 1"


class Fsf:
    def __init__(self, depth):
        self.p = subprocess.Popen(["fairy-stockfish"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.depth = depth
        self.send("uci")
        self.send("setoption name UCI_Variant value suicide")
        self.send("isready")
        self.wait("readyok")

    def send(self, s):
        self.p.stdin.write(s + "\n")
        self.p.stdin.flush()

    def wait(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                return lines
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def score(self, fen):
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send("go depth %d" % self.depth)
        last = None
        for line in self.wait("bestmove"):
            if line.startswith("info") and " score " in line:
                last = line
        if not last:
            return None
        w = last.split()
        i = w.index("score")
        return w[i + 1], int(w[i + 2])

    def close(self):
        self.send("quit")
        self.p.wait()


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    root = args[0]
    opts = {"--tables": "KNN,RBQ,NRK,QNB", "--samples": "300", "--fsf": "300", "--depth": "24", "--seed": "1"}
    i = 1
    while i < len(args):
        opts[args[i]] = args[i + 1]
        i += 2
    rnd = random.Random(int(opts["--seed"]))
    two = [signed(b) for b in open(os.path.join(root, "stb/2pieces.bin"), "rb").read()]
    assert len(two) == 86016

    t0 = time.time()
    solver = Solver()
    two_materials = []
    for a in [1] + WHITE_CODES:
        for b in [1] + WHITE_CODES:
            if (TYPE[a], TYPE[b]) in PAIR:
                two_materials.append((a, b + 1))
                solver.add_material([a], [b + 1])
    three = []
    for name in opts["--tables"].split(","):
        if not name:
            continue
        x, y, z = (CODE_OF_LETTER[c] for c in name)
        three.append((name, x, y + 1, z + 1))
        solver.add_material([x], [y + 1, z + 1])
    solver.solve()
    print("solver: %d positions in %.1f s" % (len(solver.kids), time.time() - t0))

    total = {"n": 0, "verdict": 0, "exact": 0}
    report = []

    def compare(label, entries, is_three):
        n = agree = exact = 0
        first_bad = []
        for pos, v in entries:
            s = solver.table_value(pos, is_three)
            n += 1
            if verdict(s) == verdict(v):
                agree += 1
            if s == v:
                exact += 1
            elif len(first_bad) < 3:
                first_bad.append("%s table %d solver %d" % (fen_of(pos), v, s))
        total["n"] += n
        total["verdict"] += agree
        total["exact"] += exact
        report.append("%-8s %7d positions, verdict agrees %7d, value agrees %7d" % (label, n, agree, exact))
        for b in first_bad:
            report.append("    " + b)

    for a, b in two_materials:
        compare(LETTERS[a] + "v" + LETTERS[b], two_piece_entries(two, a, b), False)
    for name, x, y, z in three:
        data = [signed(c) for c in open(os.path.join(root, "stb/%s.bin" % name), "rb").read()]
        compare(name, three_entries(data, x, y, z), True)
    print("\n".join(report))
    print("solver comparison: %d positions, %d verdicts agree, %d values agree" %
          (total["n"], total["verdict"], total["exact"]))

    nf = int(opts["--fsf"])
    if nf <= 0:
        return 0
    # Sample positions from every table, decided and drawn, with moves.
    files = sorted(f for f in os.listdir(os.path.join(root, "stb")) if len(f) == 7 and f.endswith(".bin"))
    pool = []
    for _ in range(nf * 3):
        if rnd.random() < 0.25:
            a, b = rnd.choice(two_materials)
            t = PAIR[(TYPE[a], TYPE[b])] * 4096
            while True:
                side, w, bq = rnd.randrange(2), rnd.randrange(64), rnd.randrange(64)
                if half(w) < 0 or w == bq or (TYPE[a] == 0 and not 8 <= w <= 55) or \
                        (TYPE[b] == 0 and not 8 <= bq <= 55):
                    continue
                pos = (side, tuple(sorted([(w, a), (bq, b)])))
                pool.append((LETTERS[a] + "v" + LETTERS[b], pos, two[t + (side * 32 + half(w)) * 64 + bq], False))
                break
        else:
            f = rnd.choice(files)
            x, y, z = (CODE_OF_LETTER[c] for c in f[:3])
            y, z = y + 1, z + 1
            data = open(os.path.join(root, "stb", f), "rb").read()
            while True:
                side, w, b1, b2 = rnd.randrange(2), rnd.randrange(64), rnd.randrange(64), rnd.randrange(64)
                if half(w) < 0 or len({w, b1, b2}) < 3 or any(
                        TYPE[p] == 0 and not 8 <= s <= 55 for p, s in ((x, w), (y, b1), (z, b2))):
                    continue
                pos = (side, tuple(sorted([(w, x), (b1, y), (b2, z)])))
                v = signed(data[((side * 32 + half(w)) * 64 + b1) * 64 + b2])
                pool.append((f[:3], pos, v, True))
                break
    # Keep positions with a move that FSF can search.
    chosen = [c for c in pool if moves(c[1])][:nf]
    fsf = Fsf(int(opts["--depth"]))
    n = agree = exact = 0
    lines = []
    by_verdict = {}
    for label, pos, v, is_three in chosen:
        got = fsf.score(fen_of(pos))
        if got is None:
            continue
        kind, x = got
        if kind == "mate":
            f_verdict = "win" if x > 0 else "loss"
        else:
            f_verdict = "draw"
        expect_n = (128 - v) // 2 if v > 0 else -((v + 129) // 2) if v < 0 else None
        n += 1
        by_verdict[verdict(v)] = by_verdict.get(verdict(v), 0) + 1
        if f_verdict == verdict(v):
            agree += 1
            if kind != "mate" or x == expect_n:
                exact += 1
            else:
                lines.append("  distance: %s %s table %d (mate %d expected) fsf mate %d" %
                             (label, fen_of(pos), v, expect_n, x))
        else:
            lines.append("  verdict: %s %s table %d fsf %s %d" % (label, fen_of(pos), v, kind, x))
    fsf.close()
    print("fairy-stockfish depth %s: %d positions (%s), verdict agrees %d, verdict and distance agree %d" %
          (opts["--depth"], n, ", ".join("%d %s" % (c, k) for k, c in sorted(by_verdict.items())), agree, exact))
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
