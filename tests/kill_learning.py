#!/usr/bin/env python3
"""Kills the engine with SIGKILL at random moments of games and checks after
every kill that the learning files are sound and that the next run reads
them (each run loads the files before its searches).

Usage: kill_learning.py ENGINE [RUNS] [SEED]

One working directory is shared by all runs. Each run plays games against
itself ("auto", depth 3) in a random rule set and is killed after a random
delay (if its games end first, the engine exits at the end of its input).
After each run every learning file must have a header in range, all the
records it counts complete and well-formed, and exactly the records the run
announced ("Learning score: ..."), less at most the one being written when
the kill came (counted by the advance of the newest slot, so that runs go on
past the ring's wrap). A last run ends with "quit" and must exit normally.
"""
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
    last = {name: 0 for name in FILES.values()}
    written = {name: 0 for name in FILES.values()}
    kills = 0
    try:
        for run in range(runs + 1):
            final = run == runs
            variant = rng.choice(sorted(FILES))
            # Games one after the other, so that the kill falls inside one.
            lines = "new\nvariant %s\nsd 3\nauto\n" % variant * (1 if final else 30)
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
                announced = f.read().count(b"Learning score:")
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
        print("%d runs, %d killed, records written: %s (seed %d)"
              % (runs, kills, ", ".join("%s %d" % kv for kv in sorted(written.items())), seed))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
