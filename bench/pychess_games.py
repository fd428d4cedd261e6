#!/usr/bin/python3
"""Crazyhouse games over UCI played by pychess's own game code.

Usage: bench/pychess_games.py [--games N] [--base SECONDS] [--inc SECONDS]
                              [--kolvo PATH] [--log DIR]

pychess (the package, run with the system python3) plays Kolvo against
fairy-stockfish, both as UCI engines: its GameModel and UCI player send the
engines what they send in the program ("position fen FEN moves ...", the
FEN written with the hands after a slash once a piece is in hand), check
every move and end a game with an invalid move by adjudication. Every third
game starts from the initial position, the others from positions with
pieces in hand; colours alternate. Kolvo runs in a copy of data/. With
--log, the lines Kolvo received and sent are kept in DIR/kolvo.in and
DIR/kolvo.out. One line per game, then the summary: games, results by
reason, and the games that did not end on the board (forfeits, dead
engines).
"""
import argparse
import asyncio
import collections
import os
import shutil
import stat
import sys
import tempfile
from io import StringIO

import gi

gi.require_version("Gtk", "3.0")

from pychess.Players.engineNest import discoverer  # noqa: E402
from pychess.Savers import fen as fen_loader  # noqa: E402
from pychess.Utils import const  # noqa: E402
from pychess.Utils.GameModel import GameModel  # noqa: E402
from pychess.Utils.TimeModel import TimeModel  # noqa: E402
from pychess.Variants.crazyhouse import CrazyhouseBoard  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STARTS = [
    None,
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R/Pp w KQkq - 4 4",
    "r1b1k2r/ppp2ppp/2n5/3qp3/1b6/2NP1N2/PPP2PPP/R1BQKB1R/BNPp w KQkq - 0 7",
]
# Endings on the board; anything else (adjudication of an invalid move, a
# dead engine) is a fault.
BOARD_ENDINGS = {const.WON_MATE, const.WON_RESIGN, const.WON_CALLFLAG, const.DRAW_STALEMATE,
                 const.DRAW_REPETITION, const.DRAW_50MOVES, const.DRAW_INSUFFICIENT, const.DRAW_AGREE}


def reason_name(reason):
    for name in dir(const):
        if (name.startswith("WON_") or name.startswith("DRAW_") or name.endswith("_DIED")) and \
                getattr(const, name) == reason:
            return name
    return str(reason)


def engine(name, command, workdir):
    return {"name": name, "protocol": "uci", "command": command, "md5": "", "workingDirectory": workdir,
            "country": "", "recheck": False}


async def play(g, args, kolvo, fsf):
    model = GameModel(TimeModel(args.base, args.inc), CrazyhouseBoard)
    kolvo_white = g % 2 == 0
    white, black = (kolvo, fsf) if kolvo_white else (fsf, kolvo)
    players = [await discoverer.initPlayerEngine(e, colour, 8 if e is kolvo else 2, CrazyhouseBoard,
                                                 args.base, args.inc)
               for e, colour in ((white, const.WHITE), (black, const.BLACK))]
    model.setPlayers(players)
    ended = asyncio.Event()
    model.connect("game_ended", lambda m, reason: ended.set())
    start = STARTS[g % len(STARTS)]
    if start:
        model.loadAndStart(StringIO(start), fen_loader, 0, -1)
    else:
        model.start()
    await ended.wait()
    for p in players:
        try:
            p.kill(const.UNKNOWN_REASON)
        except Exception:
            pass
    return kolvo_white, start, model


async def run(args, kolvo, fsf):
    reasons = collections.Counter()
    faults = []
    score = 0.0
    for g in range(args.games):
        kolvo_white, start, model = await play(g, args, kolvo, fsf)
        name = reason_name(model.reason)
        reasons[name] += 1
        result = const.reprResult[model.status]
        if result in ("1-0", "0-1"):
            score += 1 if (result == "1-0") == kolvo_white else 0
        elif result == "1/2-1/2":
            score += 0.5
        if model.reason not in BOARD_ENDINGS:
            faults.append("game %d (%s)" % (g + 1, name))
        print("game %d: Kolvo %s, from %s: %s %s after %d plies; final %s" % (
            g + 1, "white" if kolvo_white else "black", start or "the initial position", result, name,
            len(model.moves), model.boards[-1].asFen()))
        sys.stdout.flush()
    print("games %d Kolvo score %.1f reasons %s faults %s" % (
        args.games, score, dict(reasons), ", ".join(faults) if faults else "none"))
    return 1 if faults else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--games", type=int, default=6)
    ap.add_argument("--base", type=int, default=30)
    ap.add_argument("--inc", type=int, default=0)
    ap.add_argument("--kolvo", default=os.path.join(ROOT, "build/release/kolvo"))
    ap.add_argument("--log")
    args = ap.parse_args()
    work = tempfile.mkdtemp(prefix="kolvo_pychess_")
    os.environ["HOME"] = work  # no saved pychess settings
    data = os.path.join(work, "data")
    shutil.copytree(os.path.join(ROOT, "data"), data)
    command = os.path.abspath(args.kolvo)
    if args.log:
        os.makedirs(args.log, exist_ok=True)
        log = os.path.abspath(args.log)
        command = os.path.join(work, "kolvo-logged")
        with open(command, "w") as f:
            f.write("#!/bin/sh\ntee -a '%s/kolvo.in' | '%s' | tee -a '%s/kolvo.out'\n" % (
                log, os.path.abspath(args.kolvo), log))
        os.chmod(command, stat.S_IRWXU)
    kolvo = engine("Kolvo", command, data)
    fsf = engine("Fairy-Stockfish", "/usr/games/fairy-stockfish", work)
    loop = asyncio.SelectorEventLoop()
    asyncio.set_event_loop(loop)
    status = loop.run_until_complete(run(args, kolvo, fsf))
    shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
