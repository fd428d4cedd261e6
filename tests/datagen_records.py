#!/usr/bin/env python3
"""Checks the training records kolvo_datagen writes in each rule set.

Usage: datagen_records.py KOLVO_DATAGEN

A few short games per rule set: every record decodes (at most 32 pieces,
the rule-set code and giveaway bit of the rule set played, a result, a score
that is no mate), hands appear in crazyhouse only and there every piece is
on the board or in a hand (32 in all), the kings stand on the board except
in suicide and giveaway; unknown rule sets are refused.
"""
import os
import struct
import subprocess
import sys
import tempfile

# (name, Variant code, giveaway bit)
RULES = [("normal", 2, 0), ("crazyhouse", 0, 0), ("suicide", 3, 0), ("giveaway", 3, 1), ("losers", 4, 0)]


def check(tool, name, code, gv, out):
    r = subprocess.run([tool, out, "--games", "6", "--depth", "2", "--seed", "3", "--variant", name],
                       capture_output=True, text=True, timeout=300)
    if r.returncode != 0:
        return ["%s: exit %d: %s" % (name, r.returncode, r.stderr)]
    data = open(out, "rb").read()
    faults = []
    if not data or len(data) % 32:
        return ["%s: %d bytes of records" % (name, len(data))]
    hands_seen = 0
    for i in range(0, len(data), 32):
        occ, = struct.unpack_from("<Q", data, i)
        pieces = data[i + 8:i + 24]
        score, flags = struct.unpack_from("<hB", data, i + 24)
        hands = data[i + 27:i + 32]
        n = bin(occ).count("1")
        codes = [(pieces[k // 2] >> (4 * (k % 2))) & 15 for k in range(n)]
        held = [(hands[k // 2] >> (4 * (k % 2))) & 15 for k in range(10)]
        where = "%s record %d" % (name, i // 32)
        if n > 32 or any(c > 11 for c in codes):
            faults.append("%s: %d pieces, codes %s" % (where, n, codes))
        if (flags >> 3) & 7 != code or flags >> 6 != gv:
            faults.append("%s: flags %#x" % (where, flags))
        if (flags >> 1) & 3 == 3:
            faults.append("%s: no result" % where)
        if abs(score) >= 30000:
            faults.append("%s: score %d" % (where, score))
        if name != "suicide" and name != "giveaway" and (codes.count(5) != 1 or codes.count(11) != 1):
            faults.append("%s: kings %d and %d" % (where, codes.count(5), codes.count(11)))
        if name == "crazyhouse":
            hands_seen += sum(held) > 0
            if n + sum(held) != 32:
                faults.append("%s: %d on the board and %d in hand" % (where, n, sum(held)))
        elif sum(held):
            faults.append("%s: hands %s" % (where, held))
    if name == "crazyhouse" and not hands_seen:
        faults.append("crazyhouse: no record with a piece in hand")
    return faults


def main():
    tool = sys.argv[1]
    faults = []
    with tempfile.TemporaryDirectory() as d:
        for name, code, gv in RULES:
            faults += check(tool, name, code, gv, os.path.join(d, name + ".bin"))
        for bad in ("bughouse", "chess960"):
            r = subprocess.run([tool, os.path.join(d, "bad.bin"), "--variant", bad], capture_output=True, text=True)
            if r.returncode != 2 or os.path.exists(os.path.join(d, "bad.bin")):
                faults.append("--variant %s: exit %d" % (bad, r.returncode))
    for f in faults[:20]:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
