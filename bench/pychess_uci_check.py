#!/usr/bin/python3
"""Plays crazyhouse games over UCI as pychess drives an engine, and checks
every answer with pychess's own rules.

Usage: bench/pychess_uci_check.py [--games N] [--movetime MS] [--kolvo PATH] [--seed S]

Kolvo (UCI) plays fairy-stockfish (UCI, weakened). The game is kept in
pychess's own board (the pychess package, run with the system python3):
the lines sent are what pychess's UCI player sends, "position fen FEN
moves ..." from the first position of the game, and in every other move the
current position alone as pychess's analyser sends it, its hands written
after a slash (".../RNBQKBNR/Pp w ..."). Half the games start from a
position with pieces in hand. Each bestmove is checked with pychess's move
validation, the check behind its "invalid engine move" forfeit. A game ends
by mate, a draw pychess sees, or after --plies plies. The last line is the
summary: games, plies, Kolvo moves checked, illegal moves, refused FENs.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

from pychess.Utils.Move import parseAny, toAN
from pychess.Utils.const import CASTLE_KK, RUNNING, reprResult
from pychess.Utils.logic import getStatus, validate
from pychess.Variants.crazyhouse import CrazyhouseBoard

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

STARTS = [
    None,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R/Pp w KQkq - 4 4",
    "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2NP1N2/PPP2PPP/R1BQKB1R/BNPp w KQkq - 0 7",
]


class Engine:
    def __init__(self, argv, cwd=None):
        self.p = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=cwd)
        self.log = []

    def send(self, line):
        self.log.append("> " + line)
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, word):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            line = line.rstrip("\n")
            self.log.append("< " + line)
            lines.append(line)
            if line.split()[:1] == [word]:
                return lines

    def quit(self):
        try:
            self.send("quit")
            self.p.wait(timeout=10)
        except Exception:
            self.p.kill()


def start(engine, options):
    engine.send("uci")
    engine.until("uciok")
    for name, value in options:
        engine.send("setoption name %s value %s" % (name, value))
    engine.send("ucinewgame")
    engine.send("isready")
    engine.until("readyok")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--games", type=int, default=6)
    ap.add_argument("--movetime", type=int, default=100)
    ap.add_argument("--plies", type=int, default=200)
    ap.add_argument("--kolvo", default=os.path.join(ROOT, "build/release/kolvo"))
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    games = plies = checked = illegal = refused = 0
    results = []
    # Kolvo runs in a copy of data/, so that its learning stays out of the tree.
    work = tempfile.mkdtemp(prefix="kolvo_pychess_")
    shutil.copytree(os.path.join(ROOT, "data"), os.path.join(work, "data"))
    for g in range(args.games):
        kolvo = Engine([args.kolvo], cwd=os.path.join(work, "data"))
        fsf = Engine(["/usr/games/fairy-stockfish"])
        start(kolvo, [("UCI_Variant", "crazyhouse"), ("OwnBook", "false")])
        start(fsf, [("UCI_Variant", "crazyhouse"), ("Skill Level", "3")])
        fen = STARTS[g % len(STARTS)]
        first = CrazyhouseBoard(setup=fen if fen else True)
        board = first
        moves = []
        kolvo_white = g % 2 == 0
        result = "ply limit"
        while len(moves) < args.plies:
            status, _ = getStatus(board)
            if status != RUNNING:
                result = reprResult[status]
                break
            kolvo_to_move = (board.color == 0) == kolvo_white
            engine = kolvo if kolvo_to_move else fsf
            if kolvo_to_move and rng.random() < 0.5:
                position = "position fen " + board.asFen()  # hands after a slash
            else:
                position = "position fen " + first.asFen() + (" moves " + " ".join(moves) if moves else "")
            engine.send(position)
            engine.send("go movetime %d" % args.movetime)
            lines = engine.until("bestmove")
            if kolvo_to_move and any("bad FEN" in l or "illegal move" in l for l in lines):
                refused += 1
            text = lines[-1].split()[1]
            try:
                move = parseAny(board, text)
                ok = validate(board, move)
            except Exception:
                ok = False
            if kolvo_to_move:
                checked += 1
            if not ok:
                if kolvo_to_move:
                    illegal += 1
                result = "%s played an invalid move %s in %s" % (
                    "Kolvo" if kolvo_to_move else "fairy-stockfish", text, board.asFen())
                print("\n".join(engine.log[-12:]))
                break
            moves.append(toAN(board, move, short=True, castleNotation=CASTLE_KK))
            board = board.move(move)
        plies += len(moves)
        games += 1
        results.append(result)
        print("game %d (Kolvo %s, from %s): %d plies, %s; final %s" % (
            g + 1, "white" if kolvo_white else "black", fen or "the initial position", len(moves), result,
            board.asFen()))
        sys.stdout.flush()
        kolvo.quit()
        fsf.quit()
    shutil.rmtree(work, ignore_errors=True)
    print("games %d plies %d kolvo-moves-checked %d illegal %d refused-fens %d" % (
        games, plies, checked, illegal, refused))
    return 1 if illegal or refused else 0


if __name__ == "__main__":
    sys.exit(main())
