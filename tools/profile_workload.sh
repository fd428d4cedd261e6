#!/bin/sh
# The workload that records the profile guiding the optimised build.
#
# Usage: profile_workload.sh BUILD_DIR
#
# Runs the instrumented BUILD_DIR/bench_search: the benchmark's positions,
# then the positions of tools/profile_positions.txt (from other games, in
# every rule set) to fixed depths, as the search meets them in play. Each
# process writes its own raw profile (LLVM_PROFILE_FILE should hold "%p").
# Short self-play games at low depths in place of the second part made the
# searches 3-7% slower in crazyhouse, suicide and losers on positions outside
# both workloads: their profile weighs the shallow parts of the search.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
"$build/bench_search" --own --repeat 1 >/dev/null
"$build/bench_search" --own --repeat 1 --positions "$root/tools/profile_positions.txt" >/dev/null
"$build/bench_search" --own --repeat 1 --search modern >/dev/null
"$build/bench_search" --own --repeat 1 --search modern --positions "$root/tools/profile_positions.txt" >/dev/null
