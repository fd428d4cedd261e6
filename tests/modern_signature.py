#!/usr/bin/env python3
"""Checks the modern profile's search benchmark signature.

Usage: modern_signature.py BENCH_SEARCH EXPECTED

Runs the search benchmark once under the modern profile and compares its
"modern signature:" line with EXPECTED ("nodes N qnodes Q moves M"); any
change to the node counts or chosen moves of that profile shows here.
"""
import re
import subprocess
import sys


def main():
    bench, expected = sys.argv[1], sys.argv[2]
    r = subprocess.run([bench, "--own", "--repeat", "1", "--search", "modern"],
                       capture_output=True, text=True, timeout=600)
    m = re.search(r"^modern signature: (.*)$", r.stdout, re.M)
    if r.returncode != 0 or m is None:
        print("bench_search failed (exit %d):\n%s%s" % (r.returncode, r.stdout, r.stderr))
        return 1
    if m.group(1) != expected:
        print("modern search signature changed:\n  got      %s\n  expected %s\n"
              "If the modern search was changed on purpose, set KOLVO_MODERN_SIGNATURE in\n"
              "CMakeLists.txt to the new value (\"bench_search --own --search modern\" prints it)."
              % (m.group(1), expected))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
