#!/bin/sh
# The workload that records the profile guiding the optimised build.
#
# Usage: profile_workload.sh BUILD_DIR
#
# Runs the instrumented BUILD_DIR/kolvo and BUILD_DIR/bench_search: the
# benchmark's positions once, then short games of Kolvo against itself
# ("auto") at fixed depths in every rule set, from several first moves, in
# an empty directory (no book, no configuration file), so that the openings,
# middlegames and endings of each rule set are searched, the proof-number
# search of suicide and losers included. Each process writes its own raw
# profile (LLVM_PROFILE_FILE must hold "%p"); about a minute on one core.
set -e
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvo-profile-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build/bench_search" --own --repeat 1 >/dev/null

# variant, depth, the first moves (none: Kolvo opens)
while read -r variant depth moves; do
    rm -f ./*.lrn
    printf 'variant %s\nsd %s\nforce\n' "$variant" "$depth" > session
    for m in $moves; do printf '%s\n' "$m" >> session; done
    printf 'go\nauto\nquit\n' >> session
    "$build/kolvo" < session > /dev/null
done <<'EOF'
normal 6
normal 5 e2e4 c7c5
normal 5 d2d4 g8f6 c2c4 e7e6
normal 6 g1f3 d7d5 g2g3
crazyhouse 5
crazyhouse 4 e2e4 e7e5 g1f3 b8c6
crazyhouse 5 d2d4 d7d5
bughouse 4
bughouse 4 e2e4 d7d5
suicide 6
suicide 5 e2e3 b7b5
suicide 5 g2g3 e7e6
giveaway 5 e2e3 e7e6
losers 4
losers 4 e2e3 e7e5
losers 4 d2d4 b8c6
EOF
