#!/bin/sh
# Self-play training data on several cores: kolvo_datagen in JOBS processes
# with seeds SEED..SEED+JOBS-1, their files joined into OUT. NET, when
# given (not empty), is the network the modern profile plays with; VARIANT
# (normal by default) the rule set, its openings ../shared/openings/VARIANT.epd.
# Usage: tools/datagen.sh OUT GAMES_PER_JOB [JOBS [DEPTH [SEED [NET [VARIANT]]]]]
# (run from the project root after "make release").
set -e
out=$1
games=$2
jobs=${3:-5}
depth=${4:-7}
seed=${5:-1}
net=${6:-}
rules=${7:-normal}
if [ -z "$out" ] || [ -z "$games" ]; then
    echo "usage: tools/datagen.sh OUT GAMES_PER_JOB [JOBS [DEPTH [SEED [NET [VARIANT]]]]]" >&2
    exit 2
fi
tool=build/release/kolvo_datagen
openings=../shared/openings/$rules.epd
[ -f "$openings" ] || openings=/work/shared/openings/$rules.epd
set -- --variant "$rules"
[ -n "$net" ] && set -- "$@" --net "$net"
i=0
while [ "$i" -lt "$jobs" ]; do
    s=$((seed + i))
    if [ -f "$openings" ]; then
        "$tool" "$out.part$s" --games "$games" --depth "$depth" --seed "$s" --openings "$openings" "$@" </dev/null &
    else
        "$tool" "$out.part$s" --games "$games" --depth "$depth" --seed "$s" "$@" </dev/null &
    fi
    i=$((i + 1))
done
wait
i=0
: >"$out.tmp"
while [ "$i" -lt "$jobs" ]; do
    cat "$out.part$((seed + i))" >>"$out.tmp"
    rm -f "$out.part$((seed + i))"
    i=$((i + 1))
done
mv "$out.tmp" "$out"
echo "$out: $(($(wc -c <"$out") / 32)) positions"
