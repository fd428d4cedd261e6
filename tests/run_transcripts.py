#!/usr/bin/env python3
"""Runs the engine on a transcript and compares its output.

Usage: run_transcripts.py ENGINE NAME.in

NAME.in holds the input lines sent to the engine on standard input. NAME.out
holds the expected output lines: a line is compared exactly, a line starting
with "re:" is a regular expression that must match the whole output line, and
a line "..." skips any number of output lines (up to the next expected line
that matches). The engine's output is split into lines at newlines; the
console prompt "Kolvo: " is kept at the start of the line that follows it.
Optional files next to the transcript:
  NAME.files   names of files (relative to the repository root) copied into
               the working directory before the run
  NAME.status  the expected exit status (default 0)
  NAME.timeout seconds the run may take (default 300)
  NAME.pty     (empty) standard input is a terminal, as for a person typing
               at the console, instead of a pipe; echo is off
The engine runs in a fresh temporary directory.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import termios


def matches(expected, actual):
    if expected.startswith("re:"):
        return re.fullmatch(expected[3:], actual) is not None
    return expected == actual


def compare(expected, actual):
    """Returns None when actual fits expected, else a message."""
    # Backtracking over "..." segments.
    memo = {}

    def fit(i, j):
        key = (i, j)
        if key in memo:
            return memo[key]
        if i == len(expected):
            res = j == len(actual)
        elif expected[i] == "...":
            res = any(fit(i + 1, k) for k in range(j, len(actual) + 1))
        else:
            res = j < len(actual) and matches(expected[i], actual[j]) and fit(i + 1, j + 1)
        memo[key] = res
        return res

    if fit(0, 0):
        return None
    # Report the first expected line that cannot be placed.
    j = 0
    for i, e in enumerate(expected):
        if e == "...":
            continue
        while j < len(actual) and not matches(e, actual[j]):
            j += 1
        if j == len(actual):
            return "expected line %d not found in order: %r" % (i + 1, e)
        j += 1
    return "output has unexpected extra or missing lines"


def run_on_terminal(engine, data, work, timeout):
    """Runs the engine with a pseudo-terminal as standard input."""
    master, slave = os.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    proc = subprocess.Popen([engine], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            cwd=work)
    os.close(slave)
    try:
        os.write(master, data)
        out, err = proc.communicate(timeout=timeout)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        os.close(master)
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)


def main():
    engine, transcript = sys.argv[1], sys.argv[2]
    base = transcript[: -len(".in")]
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(transcript))))
    with open(base + ".out") as f:
        expected = f.read().split("\n")
    if expected and expected[-1] == "":
        expected.pop()
    status = 0
    if os.path.exists(base + ".status"):
        with open(base + ".status") as f:
            status = int(f.read().strip())
    with open(transcript, "rb") as f:
        data = f.read()
    work = tempfile.mkdtemp(prefix="kolvo-transcript-")
    try:
        if os.path.exists(base + ".files"):
            with open(base + ".files") as f:
                for name in f.read().split():
                    src = os.path.join(root, name)
                    dst = os.path.join(work, os.path.basename(name))
                    if os.path.isdir(src):
                        shutil.copytree(src, dst)
                    else:
                        shutil.copy(src, dst)
        timeout = 300
        if os.path.exists(base + ".timeout"):
            with open(base + ".timeout") as f:
                timeout = int(f.read().strip())
        if os.path.exists(base + ".pty"):
            proc = run_on_terminal(os.path.abspath(engine), data, work, timeout)
        else:
            proc = subprocess.run([os.path.abspath(engine)], input=data, cwd=work,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    actual = proc.stdout.decode("utf-8", "replace").split("\n")
    if actual and actual[-1] == "":
        actual.pop()
    problems = []
    if proc.returncode != status:
        problems.append("exit status %d, expected %d" % (proc.returncode, status))
    if proc.stderr:
        problems.append("stderr: " + proc.stderr.decode("utf-8", "replace")[:2000])
    msg = compare(expected, actual)
    if msg:
        problems.append(msg)
    if problems:
        print("\n".join(problems))
        print("---- actual output ----")
        print("\n".join(actual))
        sys.exit(1)


if __name__ == "__main__":
    main()
