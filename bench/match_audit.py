#!/usr/bin/env python3
"""Checks Kolvo's moves in suicide and losers games against forced losses.

Usage: match_audit.py KOLVO XBOARD.debug [SECONDS]

Replays every game of an XBoard debug log (as written by bench/match.sh) and,
for each move Kolvo played, asks Kolvo's "prove" (SECONDS each, default 5)
whether the opponent could then force a win. Such a move is reported as
"forced loss played" unless the position before it was itself proved lost
(every move loses), in which case no alternative existed. Ends with a summary
line.
"""
import re
import subprocess
import sys


def games_of(debug_path):
    """Yields (variant, [(mover, move)]) per game; mover is 'kolvo' or 'opp'."""
    variant, moves = None, None
    with open(debug_path, errors="replace") as f:
        for line in f:
            m = re.match(r"^\d+ >first : (.*)$", line.rstrip("\n"))
            k = re.match(r"^\d+ <first : move (\S+)$", line.rstrip("\n"))
            if m:
                text = m.group(1).strip()
                if text == "new":
                    if moves:
                        yield variant, moves
                    variant, moves = None, []
                elif text.startswith("variant "):
                    variant = text.split()[1]
                elif moves is not None and re.fullmatch(r"[a-hA-Z@][1-8@][a-h][1-8][qrbnk]?", text):
                    moves.append(("opp", text))
            elif k and moves is not None:
                moves.append(("kolvo", k.group(1)))
    if moves:
        yield variant, moves


def verdict(kolvo, variant, line, seconds):
    script = "variant %s\nforce\n%s\nprove\n%d\nquit\n" % (variant, "\n".join(line), seconds)
    out = subprocess.run([kolvo], input=script, capture_output=True, text=True, timeout=seconds * 4 + 60).stdout
    for v in ("WON", "LOST", "UNKNOWN"):
        if "This position is %s." % v in out:
            return v
    return "decided"  # the side to move has already lost: prove prints nothing


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    kolvo, debug = sys.argv[1], sys.argv[2]
    seconds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    checked = faults = forced = 0
    for number, (variant, moves) in enumerate(games_of(debug), 1):
        if variant not in ("suicide", "giveaway", "losers"):
            continue
        for i, (who, move) in enumerate(moves):
            if who != "kolvo":
                continue
            checked += 1
            before = [m for _, m in moves[:i]]
            after = verdict(kolvo, variant, before + [move], seconds)
            if after != "WON":
                continue
            prior = verdict(kolvo, variant, before, seconds)
            if prior == "LOST":
                forced += 1
                print("game %d ply %d: %s loses by force, but so does every move" % (number, i + 1, move))
            else:
                faults += 1
                print("game %d ply %d: forced loss played: %s (position before: %s)" % (number, i + 1, move, prior))
    print("summary: %d Kolvo moves checked, %d forced losses played with an alternative, "
          "%d in positions already lost" % (checked, faults, forced))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
