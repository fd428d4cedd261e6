#!/usr/bin/env python3
"""Positions from games, for "bench_search --positions".

Usage: game_positions.py PLIES [VARIANT=DEPTH ...] < GAMES > POSITIONS

GAMES holds one game a line, "VARIANT EVENT MOVE ..." in coordinate notation
(the output of tools/selfplay.py). For each game and each ply of PLIES
(comma-separated) the game is long enough for, the position after that ply
is written as "VARIANT DEPTH FEN", the FEN given by fairy-stockfish. The
depth per rule set defaults to normal 9, crazyhouse 7, suicide 9, losers 11.
"""
import subprocess
import sys

DEPTHS = {"normal": 9, "crazyhouse": 7, "suicide": 9, "losers": 11}
UCI_VARIANT = {"normal": "chess", "crazyhouse": "crazyhouse", "suicide": "suicide", "losers": "losers"}


def main():
    plies = [int(p) for p in sys.argv[1].split(",")]
    depths = dict(DEPTHS)
    for a in sys.argv[2:]:
        v, d = a.split("=")
        depths[v] = int(d)
    exe = "fairy-stockfish"
    for d in ("/usr/games", "/usr/bin"):
        try:
            subprocess.run([d + "/" + exe], input="quit\n", text=True, stdout=subprocess.DEVNULL)
            exe = d + "/" + exe
            break
        except FileNotFoundError:
            pass
    p = subprocess.Popen([exe], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(lines, until):
        for ln in lines:
            p.stdin.write(ln + "\n")
        p.stdin.flush()
        while True:
            out = p.stdout.readline()
            if not out:
                sys.exit("fairy-stockfish ended")
            if out.startswith(until):
                return out

    ask(["uci"], "uciok")
    for line in sys.stdin:
        words = line.split()
        if len(words) < 3 or words[0] not in DEPTHS:
            continue
        variant, moves = words[0], words[2:]
        for ply in plies:
            if ply >= len(moves):
                continue
            fen = ask(["setoption name UCI_Variant value " + UCI_VARIANT[variant],
                       "position startpos moves " + " ".join(moves[:ply]), "d"], "Fen: ")
            print("%s %d %s" % (variant, depths[variant], fen[5:].strip()))
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()


if __name__ == "__main__":
    main()
