#!/usr/bin/env bash
# Peak memory and CPU of the command-line host as a filter, against the same
# run from a file into a file, for anyone to rerun.
#
#   benchmarks/pipe.sh [BUILD]        run from the project's root
#
# BUILD is a Release build tree (default build/release). The JSON example is
# packed once and run over a generated input of SIZE_MIB (default 64) MiB on
# each road that the host offers: file to file (-i IN -o OUT), a pipe into
# standard output (`cat IN | morvane -p P > OUT`), standard input into a file,
# a lone input argument into standard output, and a file into -o -. Printed,
# each the median of RUNS runs (default 5) measured with GNU time (-v) around
# `morvane` alone: the peak resident set size, the CPU time (user + system),
# and both as a ratio to the file-to-file run. Every road's output is checked
# to be byte for byte the file-to-file output; the script exits 1 when one is
# not.
# Environment: WORK (default /tmp/morvane-pipe), RUNS (default 5), SIZE_MIB,
# GEN_JSON (the input generator, default ../shared/bench/gen_json.py).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
WORK=${WORK:-/tmp/morvane-pipe}
RUNS=${RUNS:-5}
SIZE_MIB=${SIZE_MIB:-64}
morvane=$build/tools/morvane
pack=$build/tools/morvane-pack
[[ -x $morvane && -x $pack ]] || { echo "no $morvane or $pack: build the release tree first" >&2; exit 1; }
[[ -f examples/json/project.mvs ]] || { echo "run from the project's root" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
mkdir -p "$WORK"
"$pack" examples/json/project.mvs -o "$WORK/json.mvp"
input=$WORK/in$SIZE_MIB.json
# The peers' generator (../shared/bench, beside the checkout), else GEN_JSON.
gen=${GEN_JSON:-$(cd "$(dirname "$0")/../.." && pwd)/shared/bench/gen_json.py}
[[ -f $input ]] || python3 "$gen" --size "${SIZE_MIB}M" --seed 1 -o "$input"

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs the road NAME RUNS times; prints "peak-KiB cpu-seconds" medians. The
# road's output lands in $WORK/NAME.out.
measure() {  # NAME
    local i log=$WORK/time.log peaks=() cpus=() out=$WORK/$1.out
    for ((i = 0; i < RUNS; ++i)); do
        case $1 in
        file-to-file) /usr/bin/time -v -o "$log" "$morvane" -p "$WORK/json.mvp" -i "$input" -o "$out" ;;
        pipe-to-stdout) cat "$input" | /usr/bin/time -v -o "$log" "$morvane" -p "$WORK/json.mvp" > "$out" ;;
        stdin-to-file) cat "$input" | /usr/bin/time -v -o "$log" "$morvane" -p "$WORK/json.mvp" -i - -o "$out" ;;
        argument-to-stdout) /usr/bin/time -v -o "$log" "$morvane" -p "$WORK/json.mvp" "$input" > "$out" ;;
        file-to-dash) /usr/bin/time -v -o "$log" "$morvane" -p "$WORK/json.mvp" -i "$input" -o - > "$out" ;;
        esac
        peaks+=("$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")")
        cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$log")")
    done
    echo "$(printf '%s\n' "${peaks[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

echo "input: $(stat -c %s "$input") bytes; medians of $RUNS runs"
read -r baseKib baseCpu < <(measure file-to-file)
status=0
for road in file-to-file pipe-to-stdout stdin-to-file argument-to-stdout file-to-dash; do
    if [[ $road == file-to-file ]]; then kib=$baseKib cpu=$baseCpu; else read -r kib cpu < <(measure "$road"); fi
    same=same
    cmp -s "$WORK/file-to-file.out" "$WORK/$road.out" || { same=DIFFERS; status=1; }
    awk -v r="$road" -v k="$kib" -v c="$cpu" -v bk="$baseKib" -v bc="$baseCpu" -v s="$same" 'BEGIN {
        printf "%-19s peak RSS %7.1f MiB (%.2fx)  cpu %6.2f s (%.2fx)  output %s\n",
               r, k / 1024, k / bk, c, c / bc, s }'
done
exit $status
