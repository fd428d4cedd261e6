#!/bin/sh
# Plays a headless XBoard match of Kolvo against another engine and
# summarises the games.
#
# Usage: bench/match.sh OPPONENT VARIANT GAMES TC [INC] [MPS]
#   OPPONENT  fairymax, phalanx, sjaakii, fairy-stockfish, ... (in /usr/games)
#   VARIANT   normal, crazyhouse, suicide, giveaway, losers, bughouse
#   TC        base time as XBoard takes it (0:30 = 30 seconds, 1 = 1 minute)
#   INC       increment in seconds; "-" (default) for MPS moves per period
#   MPS       moves per time control (default 40; not used with an increment)
# Environment: KOLVO (engine binary, default build/release/kolvo or
# build/kolvo), OUT (directory for the PGN and the debug log), OPPONENT_OPTIONS
# (XBoard -secondOptions text), PONDER=1 to let both engines ponder,
# XBOARD_OPTIONS (further XBoard arguments), BOOKS=1 to give Kolvo the opening
# books of data/ (copied into its directory).
# Needs: xboard xvfb fairymax phalanx sjaakii fairy-stockfish
# (apt-get install -y xboard xvfb fairymax phalanx sjaakii fairy-stockfish).
set -eu

if [ $# -lt 4 ]; then
    sed -n '2,15p' "$0"
    exit 2
fi
opponent=$1
variant=$2
games=$3
tc=$4
inc=${5:--}
mps=${6:-40}

root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${KOLVO:-}" ]; then
    if [ -x "$root/build/release/kolvo" ]; then KOLVO=$root/build/release/kolvo
    else KOLVO=$root/build/kolvo; fi
fi
KOLVO=$(cd "$(dirname "$KOLVO")" && pwd)/$(basename "$KOLVO")
out=${OUT:-$(mktemp -d /tmp/kolvo-match.XXXXXX)}
mkdir -p "$out/kolvo-dir"
out=$(cd "$out" && pwd)
if [ "${BOOKS:-0}" = 1 ]; then
    for f in "$root"/data/*.opn "$root"/data/*book.bin; do
        [ -e "$f" ] && cp "$f" "$out/kolvo-dir/"
    done
fi
home=$(mktemp -d)
PATH=/usr/games:$PATH
export PATH

for tool in xboard xvfb-run "$opponent"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "missing $tool: apt-get install -y xboard xvfb fairymax phalanx sjaakii fairy-stockfish" >&2
        exit 1
    fi
done

set -- -noGUI -mm -mg "$games" -tc "$tc" \
    -fcp "$KOLVO" -fd "$out/kolvo-dir" -scp "$opponent" \
    -sgf "$out/games.pgn" -debug -nameOfDebugFile "$out/xboard.debug" \
    -showThinking true -xexit -saveSettingsOnExit false
if [ "$inc" = - ]; then set -- "$@" -mps "$mps"; else set -- "$@" -inc "$inc"; fi
if [ "$variant" != normal ]; then set -- "$@" -variant "$variant"; fi
# Fairy-Max crashes when it is given the default 64 MB and more of hash.
if [ "$opponent" = fairymax ]; then set -- "$@" -defaultHashSize 16; fi
if [ -n "${OPPONENT_OPTIONS:-}" ]; then set -- "$@" -secondOptions "$OPPONENT_OPTIONS"; fi
if [ -n "${XBOARD_OPTIONS:-}" ]; then set -- "$@" $XBOARD_OPTIONS; fi
if [ "${PONDER:-0}" = 1 ]; then set -- "$@" -ponderNextMove true; else set -- "$@" -ponderNextMove false; fi

if [ "$inc" = - ]; then control="$mps moves in $tc"; else control="$tc + $inc"; fi
echo "match: kolvo vs $opponent, $variant, $games games, $control; files in $out"
# XBoard and the engines run in their own process group so that a hung
# match can be ended as a whole.
HOME=$home setsid xvfb-run -a xboard "$@" >"$out/xboard.out" 2>&1 &
group=$!
limit=$((games * 900 + 120))
(
    sleep "$limit" &
    nap=$!
    trap 'kill "$nap" 2>/dev/null; exit 0' TERM
    wait "$nap"
    echo "match timed out after $limit s" >&2
    kill -TERM -- "-$group" 2>/dev/null
) &
watchdog=$!
wait "$group" || true
kill "$watchdog" 2>/dev/null || true
kill -TERM -- "-$group" 2>/dev/null || true
rm -rf "$home"
python3 "$root/bench/pgn_summary.py" "$out/games.pgn" "$out/xboard.debug"
