#!/usr/bin/env python3
"""Runs the search benchmark's own searches and compares its signature line.

Usage: check_signature.py BENCH EXPECTED [ARGUMENT...]

BENCH is the bench_search executable, EXPECTED the signature it must print
("nodes N qnodes N moves HEX"), and the arguments after it are passed on to
the benchmark after "--own --repeat 1". The signature sums the node counts
and hashes the chosen moves of fixed-depth searches, so it changes exactly
when what the search does changes.
"""
import re
import subprocess
import sys


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    bench, expected, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
    run = subprocess.run([bench, "--own", "--repeat", "1"] + extra,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         universal_newlines=True, timeout=600)
    found = re.findall(r"^signature: (.*)$", run.stdout, re.MULTILINE)
    if run.returncode != 0 or len(found) != 1:
        print(run.stdout)
        print("bench_search exited with status %d and printed %d signature lines"
              % (run.returncode, len(found)))
        return 1
    if found[0] != expected:
        print(run.stdout)
        print("signature changed:\n  expected  %s\n  got       %s" % (expected, found[0]))
        print("A change meant only to tidy or speed up the code must leave the searches as they "
              "were: look for what altered them. If the change is meant to alter the search, "
              "write the new signature into CMakeLists.txt (KOLVO_SIGNATURE_..., next to the "
              "bench_signature tests) and into "
              "docs/DEVELOPING.md (Search speed and the signatures), and say in the commit message why it changed.")
        return 1
    print("signature: %s" % found[0])
    return 0


if __name__ == "__main__":
    sys.exit(main())
