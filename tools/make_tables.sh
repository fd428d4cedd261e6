#!/bin/sh
# Generates the suicide endgame tables into DIR/stb with the engine KOLVO,
# unless a complete set is there (the last file written, PPP.bin, marks one).
# About 25 seconds with the optimised build on a core of its own, up to
# twice that on a shared core; the engine's log goes to DIR/stb-build.log.
#
# Usage: make_tables.sh KOLVO DIR
set -e
kolvo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$2
[ -f "$dir/stb/PPP.bin" ] && exit 0
echo "Generating the suicide endgame tables in $dir/stb (once, about 25 seconds on a free core)..."
cd "$dir"
printf 'buildegtb\nquit\n' | "$kolvo" > stb-build.log
test -f stb/PPP.bin
echo "Done: $(ls stb/*.bin | wc -l) table files in $dir/stb (log: $dir/stb-build.log)."
