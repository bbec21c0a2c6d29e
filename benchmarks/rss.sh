#!/usr/bin/env bash
# Peak memory and start-up cost of the command-line host, for anyone to rerun.
#
#   benchmarks/rss.sh [BUILD]        run from the project's root
#
# BUILD is a Release build tree (default build/release, which scripts/run.sh
# makes). The JSON example is packed once and run as a file run (-o FILE) over
# generated inputs of 16 and 64 MiB. Printed, each the median of RUNS runs
# (default 5) measured with GNU time (-v):
#   - the peak resident set size of each file run, its excess over the input
#     size, and the bytes of peak per input byte added from 16 to 64 MiB;
#   - the CPU time (user + system) of `morvane --version`;
#   - the CPU time of a file run over a 1 KiB input.
# It also checks that the 64 MiB file run's output is byte for byte the text
# run's (the output collected in memory and written by the host), and exits 1
# when it is not.
# Environment: WORK (default /tmp/morvane-rss), RUNS (default 5).
set -euo pipefail
build=$(cd "${1:-build/release}" && pwd)
WORK=${WORK:-/tmp/morvane-rss}
RUNS=${RUNS:-5}
morvane=$build/tools/morvane
pack=$build/tools/morvane-pack
[[ -x $morvane && -x $pack ]] || { echo "no $morvane or $pack: build the release tree first" >&2; exit 1; }
[[ -f examples/json/project.mvs ]] || { echo "run from the project's root" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
mkdir -p "$WORK"
"$pack" examples/json/project.mvs -o "$WORK/json.mvp"

# A JSON text of about SIZE bytes: an array of records with strings, escapes,
# numbers, literals and nested containers; the same bytes on every call.
generate() {  # SIZE FILE
    python3 - "$1" "$2" <<'EOF'
import random, sys
size, path = int(sys.argv[1]), sys.argv[2]
rng = random.Random(1)
words = ["alpha", "beta", "gamma", "delta", "line\\nbreak", "quote\\\"d", "u\\u00e9"]
parts, total = ["[\n"], 2
while total < size:
    record = ('  {"id": %d, "name": "%s", "score": %s, "ok": %s, "tags": [%s], "pos": {"x": %d, "y": -%d.%d}, "none": null},\n'
              % (rng.randrange(10**6), rng.choice(words), rng.choice(["0", "12.5", "-3e7", "1E-2"]),
                 rng.choice(["true", "false"]), ", ".join('"%s"' % rng.choice(words) for _ in range(rng.randrange(4))),
                 rng.randrange(1000), rng.randrange(100), rng.randrange(10)))
    parts.append(record)
    total += len(record)
parts.append('  0\n]\n')
with open(path, "w") as f:
    f.write("".join(parts))
EOF
}

# Median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Runs COMMAND... RUNS times; prints "peak-KiB cpu-seconds" medians.
measure() {
    local i log=$WORK/time.log peaks=() cpus=()
    for ((i = 0; i < RUNS; ++i)); do
        /usr/bin/time -v -o "$log" "$@" >/dev/null
        peaks+=("$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")")
        cpus+=("$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$log")")
    done
    echo "$(printf '%s\n' "${peaks[@]}" | median) $(printf '%s\n' "${cpus[@]}" | median)"
}

declare -A peak
for mib in 16 64; do
    input=$WORK/in$mib.json
    [[ -f $input ]] || generate $((mib << 20)) "$input"
    read -r kib cpu < <(measure "$morvane" -p "$WORK/json.mvp" -i "$input" -o "$WORK/out$mib.json")
    bytes=$(stat -c %s "$input")
    peak[$mib]=$((kib * 1024))
    awk -v mib="$mib" -v kib="$kib" -v bytes="$bytes" -v cpu="$cpu" 'BEGIN {
        printf "file run, %2d MiB input: peak RSS %7.1f MiB = input + %5.1f MiB (cpu %.2f s)\n",
               mib, kib / 1024, (kib * 1024 - bytes) / 1048576, cpu }'
done
added=$(( $(stat -c %s "$WORK/in64.json") - $(stat -c %s "$WORK/in16.json") ))
awk -v a="${peak[16]}" -v b="${peak[64]}" -v n="$added" \
    'BEGIN { printf "peak per added input byte, 16 -> 64 MiB: %.3f\n", (b - a) / n }'

read -r _ cpu < <(measure "$morvane" --version)
awk -v s="$cpu" 'BEGIN { printf "morvane --version: cpu %.1f ms\n", s * 1000 }'
[[ -f $WORK/in1k.json ]] || generate 1024 "$WORK/in1k.json"
read -r _ cpu < <(measure "$morvane" -p "$WORK/json.mvp" -i "$WORK/in1k.json" -o "$WORK/out1k.json")
awk -v s="$cpu" 'BEGIN { printf "1 KiB file run: cpu %.1f ms\n", s * 1000 }'

# The text run writes the output that the run collected in memory.
"$morvane" -p "$WORK/json.mvp" -i "$WORK/in64.json" > "$WORK/text64.json"
if cmp -s "$WORK/out64.json" "$WORK/text64.json"; then
    echo "64 MiB: the file run's output equals the text run's ($(stat -c %s "$WORK/out64.json") bytes)"
else
    echo "64 MiB: the file run's output DIFFERS from the text run's" >&2
    exit 1
fi
