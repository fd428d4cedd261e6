#!/usr/bin/env python3
"""Summarises an XBoard match: score, how each game ended, and Kolvo's
search figures from the debug log.

Usage: pgn_summary.py GAMES.pgn [XBOARD.debug]
"""
import re
import sys
from collections import Counter


def read_games(path):
    games = []
    with open(path, errors="replace") as f:
        text = f.read()
    for block in re.split(r"\n(?=\[Event )", text):
        if "[Event " not in block:
            continue
        tags = dict(re.findall(r'^\[(\w+) "(.*)"\]', block, re.M))
        body = "\n".join(l for l in block.split("\n") if not l.startswith("["))
        comments = re.findall(r"\{([^}]*)\}", body)
        ending = comments[-1].strip() if comments else "?"
        moves = re.sub(r"\{[^}]*\}", " ", body)
        numbers = [int(n) for n in re.findall(r"(?:^|\s)(\d+)\.", moves)]
        plies = max(numbers) if numbers else 0
        games.append((tags, ending, plies))
    return games


def summarise_games(games):
    score = 0.0
    endings = Counter()
    print("%-3s %-18s %-18s %-8s %s" % ("#", "white", "black", "result", "ending"))
    for n, (tags, ending, plies) in enumerate(games, 1):
        white, black, result = tags.get("White", "?"), tags.get("Black", "?"), tags.get("Result", "*")
        kolvo_white = white.lower().startswith("kolvo")
        if result == "1-0":
            score += 1 if kolvo_white else 0
        elif result == "0-1":
            score += 0 if kolvo_white else 1
        elif result == "1/2-1/2":
            score += 0.5
        endings[ending] += 1
        print("%-3d %-18s %-18s %-8s %s (%d moves)" % (n, white[:18], black[:18], result, ending, plies))
    return score, endings


def summarise_debug(path):
    # Thinking lines of the first engine (Kolvo): depth score time nodes pv
    think = re.compile(r"<first\s*:\s*(\d+)\s+(-?\d+)\s+(\d+)\s+(\d+)\s")
    nps_line = re.compile(r"<first\s*:\s*NPS:\s*(\d+)")
    move = re.compile(r"<first\s*:\s*move\s+(\S+)")
    depths, nps = [], []
    last = None
    with open(path, errors="replace") as f:
        for line in f:
            m = think.search(line)
            if m:
                last = int(m.group(1))
                continue
            m = nps_line.search(line)
            if m:
                nps.append(int(m.group(1)))
                continue
            if move.search(line) and last is not None:
                depths.append(last)
                last = None
    if depths:
        print("Kolvo depth per searched move: mean %.1f, min %d, max %d over %d moves"
              % (sum(depths) / len(depths), min(depths), max(depths), len(depths)))
    if nps:
        print("Kolvo NPS per move: mean %d, max %d" % (sum(nps) / len(nps), max(nps)))


def main():
    games = read_games(sys.argv[1])
    score, endings = summarise_games(games)
    if len(sys.argv) > 2:
        try:
            summarise_debug(sys.argv[2])
        except OSError as e:
            print("no debug log: %s" % e)
    print("endings: " + ", ".join("%s: %d" % (k, v) for k, v in endings.most_common()))
    print("Kolvo score: %.1f / %d" % (score, len(games)))


if __name__ == "__main__":
    main()
