#!/bin/sh
# Rebuilds the shipped BinBooks data/nbook.bin, zbook.bin, sbook.bin and
# lbook.bin: fairy-stockfish self-play from the text books' lines
# (tools/selfplay.py), written as PGN with Kolvo's SAN (kolvo_uci_to_pgn), and
# read by Kolvo's own "book" command.
#
# Usage: tools/make_books.sh [GAMES]      (default 3000 games per rule set)
# Environment: SEED (1), NODES (1000: nodes per move, drawn per game from
# NODES..2*NODES), JOBS (processors - 1), KEYCACHE (16000000 bytes).
# The games and PGN files stay in build/books/. Needs fairy-stockfish
# (apt-get install -y fairy-stockfish).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
games=${1:-3000}
seed=${SEED:-1}
nodes=${NODES:-1000}
jobs=${JOBS:-$(( $(nproc) > 1 ? $(nproc) - 1 : 1 ))}
keycache=${KEYCACHE:-16000000}
PATH=$PATH:/usr/games
export PATH
command -v fairy-stockfish >/dev/null || { echo "missing fairy-stockfish: apt-get install -y fairy-stockfish" >&2; exit 1; }

make -C "$root" release >/dev/null
bin=$root/build/release
out=$root/build/books
mkdir -p "$out"
for v in normal crazyhouse suicide losers; do
    case $v in
        normal) book=nbook.bin ;;
        crazyhouse) book=zbook.bin ;;
        suicide) book=sbook.bin ;;
        losers) book=lbook.bin ;;
    esac
    echo "$v: $games games"
    python3 "$root/tools/selfplay.py" "$v" "$games" --seed "$seed" --nodes "$nodes" --jobs "$jobs" >"$out/$v.games"
    "$bin/kolvo_uci_to_pgn" <"$out/$v.games" >"$out/$v.pgn" 2>"$out/$v.convert.log"
    work=$(mktemp -d)
    printf 'variant %s\nbook\n%s\n%s\nquit\n' "$v" "$out/$v.pgn" "$keycache" |
        (cd "$work" && "$bin/kolvo" >"$out/$v.build.log")
    grep -a -E 'unique positions|No move match|Illegal move from PGN' "$out/$v.build.log" | sort | uniq -c | sed "s/^/$v: /"
    cp "$work/$book" "$root/data/$book"
    rm -rf "$work"
    ls -l "$root/data/$book"
done
