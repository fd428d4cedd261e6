#!/usr/bin/env python3
"""Checks that a sitting Kolvo still moves before its clock runs out.

Usage: bughouse_sit_clock.py ENGINE

Each case runs in a fresh process (in an empty temporary directory) with a
three-second clock under xboard: Kolvo sits on its turn, because the partner
told it "sit" or because the search finds it mated on its board, and no
partner ever says "go". The move must come after a wait (the sit is kept
for a while) and before the clock would have fallen.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

CLOCK_CS = 300
# Kolvo keeps two seconds (and the overhead) of three: it sits about one.
LEAST_WAIT = 0.5
# Seconds allowed for start-up and the end of the process; a move is
# awaited until well past the flag, so that a late one is reported as late.
TIMEOUT = 60
MOVE_AWAITED = CLOCK_CS / 100.0 + 10

ENDED = "tellics ptell I can't sit any longer: moving."

CASES = {
    "told to sit": {
        "setup": ["ptell sit"],
        "move": "e2e4",
        "before": "tellics ptell Ok, I sit next move. Tell me when to go.",
    },
    "mated on its board": {
        "setup": ["setboard 7k/8/6K1/8/8/8/8/1R6 w - - 0 1", "holding [] []"],
        "move": "b1a1",
        "before": "tellics ptell I am forcedly mated (dead). Tell me 'go' to start moving into it.",
    },
}


class Output:
    """The engine's output lines, with the seconds since start of each."""

    def __init__(self, proc, start):
        self.proc, self.start, self.buf = proc, start, b""

    def until(self, done, wait):
        lines = []
        deadline = time.time() + wait
        while True:
            while b"\n" in self.buf:
                raw, self.buf = self.buf.split(b"\n", 1)
                line = raw.decode("utf-8", "replace")
                lines.append((time.time() - self.start, line))
                if done(line):
                    return lines
            ready, _, _ = select.select([self.proc.stdout], [], [], max(deadline - time.time(), 0))
            if not ready:
                return lines + [(None, "(nothing within %d s)" % wait)]
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("engine ended; last lines: %r" % lines[-5:])
            self.buf += chunk


def run(engine, profile, case):
    work = tempfile.mkdtemp(prefix="kolvo-sit-")
    args = [engine] + (["--search", profile] if profile != "classic" else [])
    proc = subprocess.Popen(args, cwd=work, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    try:
        lines = ["xboard", "protover 2", "new", "variant bughouse", "partner bob",
                 "level 0 0:03 0", "post"] + case["setup"] + [
                 "time %d" % CLOCK_CS, "otim %d" % CLOCK_CS]
        proc.stdin.write(("\n".join(lines) + "\n").encode())
        proc.stdin.flush()
        time.sleep(0.2)
        start = time.time()
        proc.stdin.write((case["move"] + "\n").encode())
        proc.stdin.flush()
        output = Output(proc, start)
        out = output.until(lambda l: l.startswith("move "), MOVE_AWAITED)
        # Nothing more of the sit once the move is out (the opponent is to move).
        proc.stdin.write(b"ping 1\n")
        proc.stdin.flush()
        after = output.until(lambda l: l == "pong 1", TIMEOUT)
        proc.stdin.write(b"quit\n")
        proc.stdin.flush()
        _, err = proc.communicate(timeout=TIMEOUT)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.communicate()
        shutil.rmtree(work, ignore_errors=True)
    faults = []
    texts = [l for _, l in out]
    if case["before"] not in texts:
        faults.append("no %r" % case["before"])
    ended = [l for _, l in out + after if l == ENDED]
    if len(ended) != 1 or ENDED not in texts:
        faults.append("%d sit-ended tells, %s the move" % (len(ended), "before" if ENDED in texts else "after"))
    moved_at = out[-1][0]
    if moved_at is None:
        faults.append("no move, clock %.1f s" % (CLOCK_CS / 100.0))
    elif not LEAST_WAIT <= moved_at < CLOCK_CS / 100.0:
        faults.append("moved %.2f s after its turn began (clock %.1f s)" % (moved_at, CLOCK_CS / 100.0))
    if proc.returncode != 0 or err:
        faults.append("exit status %d, stderr %r" % (proc.returncode, err[:300]))
    at = "" if moved_at is None else " at %.2f s" % moved_at
    return faults, out[-1][1] + at


def main():
    engine = os.path.abspath(sys.argv[1])
    failed = 0
    for profile in ("classic", "modern"):
        for name, case in CASES.items():
            faults, move = run(engine, profile, case)
            print("%-8s %-20s %s%s" % (profile, name, move, "" if not faults else ": " + "; ".join(faults)))
            failed += bool(faults)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
