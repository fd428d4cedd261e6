#!/usr/bin/env python3
"""Kills the engine with SIGKILL at random moments of games and checks after
every kill that the learning files are sound and that the next run reads
them (each run loads the files before its searches).

Usage: kill_learning.py ENGINE [RUNS] [SEED]

One working directory is shared by all runs. A first run builds a small
binary book for normal chess from tests/fixtures/learning/games.pgn, with
book learning switched on, so that normal-chess games start with book moves
and end with a "result" line that changes the book's weights. Each run plays games against
itself ("auto", depth 3) in a random rule set and is killed after a random
delay (if its games end first, the engine exits at the end of its input).
After each run every learning file must have a header in range, all the
records it counts complete and well-formed, and exactly the records the run
announced ("Learning score: ..."), less at most the one being written when
the kill came (counted by the advance of the newest slot, so that runs go on
past the ring's wrap). The book must open and read after every kill: all its positions there, each
value 8 bytes with the weight inside five times the count. A last run ends
with "quit" and must exit normally.
"""
import ctypes
import ctypes.util
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

FILES = {"normal": "standard.lrn", "crazyhouse": "bug.lrn", "suicide": "suicide.lrn", "losers": "losers.lrn"}
SLOTS, STORED_MAX, MATE = 49999, 50000, 1000000


def check_file(path):
    """Returns (last, message); message is None when the file is sound."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 8:
        return 0, None if all(b == 0 for b in data) else "short file with data"
    stored, last = struct.unpack_from("<ii", data, 0)
    if not (0 <= stored <= STORED_MAX and 0 <= last <= SLOTS and last <= stored):
        return last, "header out of range: stored %d last %d" % (stored, last)
    counted = min(stored, SLOTS)
    if len(data) < 8 + 20 * counted:
        return stored, "header counts %d records, file holds %d bytes" % (counted, len(data))
    for k in range(counted):
        rec = data[8 + 20 * k : 28 + 20 * k]
        if any(rec[i] for i in (1, 2, 3, 5, 6, 7)):
            return last, "record %d has nonzero padding" % (k + 1)
        (score,) = struct.unpack_from("<i", rec, 16)
        if abs(score) > MATE:
            return last, "record %d has score %d" % (k + 1, score)
    return last, None


class Datum(ctypes.Structure):
    _fields_ = [("dptr", ctypes.c_void_p), ("dsize", ctypes.c_int)]


def load_gdbm():
    lib = ctypes.CDLL(ctypes.util.find_library("gdbm"))
    lib.gdbm_open.restype = ctypes.c_void_p
    lib.gdbm_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
    lib.gdbm_firstkey.restype = Datum
    lib.gdbm_firstkey.argtypes = [ctypes.c_void_p]
    lib.gdbm_nextkey.restype = Datum
    lib.gdbm_nextkey.argtypes = [ctypes.c_void_p, Datum]
    lib.gdbm_fetch.restype = Datum
    lib.gdbm_fetch.argtypes = [ctypes.c_void_p, Datum]
    lib.gdbm_close.argtypes = [ctypes.c_void_p]
    return lib


def check_book(gdbm, path, positions):
    """Returns None when the book opens and holds `positions` sound records."""
    db = gdbm.gdbm_open(path.encode(), 16384, 0, 0, None)  # GDBM_READER
    if not db:
        return "book does not open"
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    found, problem = 0, None
    key = gdbm.gdbm_firstkey(db)
    while key.dptr and not problem:
        value = gdbm.gdbm_fetch(db, key)
        if not value.dptr or value.dsize != 8:
            problem = "record of %d bytes" % value.dsize
        else:
            played, learned = struct.unpack("<Ii", ctypes.string_at(value.dptr, 8))
            if abs(learned) >= 5 * played:
                problem = "weight %d for count %d" % (learned, played)
            libc.free(value.dptr)
        found += 1
        following = gdbm.gdbm_nextkey(db, key)
        libc.free(key.dptr)
        key = following
    gdbm.gdbm_close(db)
    if not problem and found != positions:
        problem = "%d positions, expected %d" % (found, positions)
    return problem


def advance(before, after):
    """Records written between two values of the newest slot (ring of SLOTS)."""
    if before == 0:
        return after
    return (after - before) % SLOTS


def main():
    engine = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else int(os.environ.get("KILL_RUNS", "60"))
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else random.randrange(1 << 30)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="kolvo-kill-")
    fixtures = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "learning")
    for name in ("kolvo.rc", "games.pgn"):
        shutil.copy(os.path.join(fixtures, name), work)
    gdbm = load_gdbm()
    built = subprocess.run([engine], cwd=work, input=b"force\nbook\ngames.pgn\n100000\nquit\n",
                           stdout=subprocess.PIPE, timeout=120)
    book = os.path.join(work, "nbook.bin")
    if built.returncode != 0 or check_book(gdbm, book, 3):
        print("book build failed")
        return 1
    learnt = 0
    last = {name: 0 for name in FILES.values()}
    written = {name: 0 for name in FILES.values()}
    kills = 0
    try:
        for run in range(runs + 1):
            final = run == runs
            variant = rng.choice(sorted(FILES))
            # Games one after the other, so that the kill falls inside one.
            game = "new\nvariant %s\nsd 3\nauto\n" % variant
            if variant == "normal":
                game += "result %s {game over}\n" % rng.choice(["1-0", "0-1", "1/2-1/2"])
            lines = game * (1 if final else 30)
            if final:
                lines += "quit\n"
            with open(os.path.join(work, "out.txt"), "wb") as out:
                p = subprocess.Popen([engine], cwd=work, stdin=subprocess.PIPE, stdout=out,
                                     stderr=subprocess.STDOUT)
                p.stdin.write(lines.encode())
                p.stdin.close()
                if final:
                    code = p.wait(timeout=300)
                    if code != 0:
                        print("final run: exit status %d (seed %d)" % (code, seed))
                        return 1
                else:
                    time.sleep(rng.random() * 0.6)
                    p.send_signal(signal.SIGKILL)
                    code = p.wait()
                    if code == -signal.SIGKILL:
                        kills += 1
                    elif code != 0:
                        print("run %d: exit status %d (seed %d)" % (run, code, seed))
                        return 1
            with open(os.path.join(work, "out.txt"), "rb") as f:
                text = f.read()
            announced = text.count(b"Learning score:")
            learnt += text.count(b"Learning opening")
            problem = check_book(gdbm, book, 3)
            if problem:
                print("run %d, nbook.bin: %s (seed %d)" % (run, problem, seed))
                return 1
            for name in FILES.values():
                path = os.path.join(work, name)
                if not os.path.exists(path):
                    continue
                now, problem = check_file(path)
                if problem:
                    print("run %d, %s: %s (seed %d)" % (run, name, problem, seed))
                    return 1
                grown = advance(last[name], now)
                expect = announced if name == FILES[variant] else 0
                if not expect - 1 <= grown <= expect:
                    print("run %d, %s: %d records announced, %d written (seed %d)"
                          % (run, name, expect, grown, seed))
                    return 1
                last[name] = now
                written[name] += grown
        print("%d runs, %d killed, records written: %s; book weights changed %d times (seed %d)"
              % (runs, kills, ", ".join("%s %d" % kv for kv in sorted(written.items())), learnt, seed))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
