#!/usr/bin/env python3
"""Runs the engine in directories where others have planted files.

Usage: planted_files.py ENGINE

FIFOs and devices in place of the files Kolvo reads must not hang it: each
is named in a message and the session goes on. Symbolic links in place of
the files it writes (the learning files, the temporary names of "book" and
"buildegtb") must never let a write reach the file they point to. Each case
runs in a fresh temporary directory.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60
VICTIM = "root:x:0:0:root:/root:/bin/bash\n" * 4
GAMES = '[Event "a"]\n1. e4 e5 2. Nf3 Nc6 *\n' * 4

failures = []


def check(ok, what, out=""):
    if not ok:
        failures.append(what + ("\n---- output ----\n" + out[-3000:] if out else ""))


def wait_for(proc, word):
    """Output up to the first line starting with word, or None on a hang."""
    deadline = time.monotonic() + TIMEOUT
    out = b""
    while not any(line.startswith(word.encode()) for line in out.split(b"\n")):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
            return None
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            return None
        out += chunk
    return out


def run(engine, work, text, plant_after_start=None, first=None, until=None):
    """Runs one session; returns (output, exit status), or None on a hang.
    With until, first is sent, the output up to a line starting with until
    is awaited, and then text is sent."""
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, cwd=work)
    if plant_after_start:
        plant_after_start(proc.pid)
    head = b""
    if until:
        proc.stdin.write(first.encode())
        proc.stdin.flush()
        head = wait_for(proc, until)
        if head is None:
            proc.kill()
            proc.communicate()
            return None, None
    try:
        out, _ = proc.communicate(text.encode(), timeout=TIMEOUT)
        out = head + out
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        return None, None
    return out.decode("utf-8", "replace"), proc.returncode


def in_dir(body):
    work = tempfile.mkdtemp(prefix="kolvo-planted-")
    try:
        with open(os.path.join(work, "victim"), "w") as f:
            f.write(VICTIM)
        body(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def victim_intact(work):
    with open(os.path.join(work, "victim"), "rb") as f:
        return f.read() == VICTIM.encode()


def fifos(engine):
    def body(work):
        os.mkdir(os.path.join(work, "stb"))
        for name in ("kolvo.rc", "normal.opn", "stb/2pieces.bin", "standard.lrn", "games.epd", "games.pgn",
                     "normal.nnue"):
            os.mkfifo(os.path.join(work, name))
        out, status = run(engine, work, "xboard\nnew\noption Search=modern\ntest\ngames.epd\n1\nbook\ngames.pgn\nquit\n")
        check(out is not None, "FIFOs in place of the data files hang the engine")
        if out is None:
            return
        for said in ("kolvo.rc is a FIFO: not read, the built-in settings are used.",
                     "Opening book normal.opn is a FIFO: not read.",
                     "stb/2pieces.bin is a FIFO: suicide endgame tables not loaded.",
                     "The standard learn file standard.lrn is a FIFO: not used.",
                     'Cannot open EPD testsuite "games.epd": it is a FIFO.',
                     "PGN book games.pgn is a FIFO; no book built.",
                     "Cannot use the network normal.nnue: is a FIFO; the modern profile evaluates by hand."):
            check(said in out, "not said: " + said, out)
        check(status == 1, "a PGN book that is no file ends the build with status 1, not %s" % status, out)
    in_dir(body)


def devices(engine):
    def body(work):
        os.symlink("/dev/zero", os.path.join(work, "normal.opn"))
        os.mkfifo(os.path.join(work, "nbook.bin"))
        out, _ = run(engine, work, "xboard\nnew\nbk\nsd 1\ngo\nquit\n")
        check(out is not None, "a device or FIFO book hangs the engine")
        if out is None:
            return
        for said in ("Opening book normal.opn is a character device: not read.",
                     " BinBook nbook.bin is a FIFO: not read.",
                     "BinBook nbook.bin is a FIFO; no book move."):
            check(said in out, "not said: " + said, out)
        check("move " in out, "no move played without the books", out)
    in_dir(body)


def learning_link(engine):
    def body(work):
        os.symlink("victim", os.path.join(work, "standard.lrn"))
        os.symlink(os.path.join(work, "nowhere"), os.path.join(work, "bug.lrn"))
        out, _ = run(engine, work, "quit\n", first="uci\nsetoption name OwnBook value false\n"
                     "position startpos moves e2e4\ngo depth 4\n", until="bestmove")
        check(out is not None, "the engine hangs")
        if out is None:
            return
        # Under UCI the start-up output is left out, but for such problems.
        check("info string The standard learn file standard.lrn is a symbolic link: not used." in out,
              "the planted learning link is not named", out)
        check("info string The crazyhouse learn file bug.lrn is a symbolic link: not used." in out,
              "the dangling learning link is not named", out)
        check("bestmove" in out, "no search after a refused learning file", out)
        check(victim_intact(work), "a search wrote through the learning file's link")
        check(not os.path.exists(os.path.join(work, "nowhere")), "a file was created through a dangling link")
    in_dir(body)


def book_temporary_link(engine):
    def body(work):
        with open(os.path.join(work, "games.pgn"), "w") as f:
            f.write(GAMES)

        def plant(pid):
            os.symlink("victim", os.path.join(work, "nbook.bin.new.%d" % pid))

        out, status = run(engine, work, "xboard\nbook\ngames.pgn\n100\nquit\n", plant)
        check(out is not None, "the book build hangs")
        if out is None:
            return
        check(status == 0 and "Done." in out, "the book is not built past the planted link", out)
        check(victim_intact(work), "the book build wrote through the link at its temporary name", out)
        check(not os.path.islink(os.path.join(work, "nbook.bin")), "the book is a link")
    in_dir(body)


def tables_through_link(engine):
    def body(work):
        os.mkdir(os.path.join(work, "elsewhere"))
        os.symlink("elsewhere", os.path.join(work, "stb"))
        out, _ = run(engine, work, "buildegtb\nquit\n")
        check(out is not None, "buildegtb hangs")
        if out is None:
            return
        check("Cannot write the suicide endgame tables in stb: it is a symbolic link." in out,
              "tables written through a linked stb", out)
        check(os.listdir(os.path.join(work, "elsewhere")) == [], "a table was written through the link")
    in_dir(body)


def main():
    engine = os.path.abspath(sys.argv[1])
    for case in (fifos, devices, learning_link, book_temporary_link, tables_through_link):
        case(engine)
    if failures:
        print("\n\n".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main()
