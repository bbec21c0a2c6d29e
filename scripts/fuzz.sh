#!/usr/bin/env bash
# Runs one fuzz target under libFuzzer for a while.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is the name of a fuzz/<TARGET>_fuzz.cpp (e.g. script). The fuzzers
# need clang and its sanitizer runtimes, which scripts/setup.sh installs for
# a fuzzer tree only (the ordinary build and tests never need them); they are
# built in build/fuzz (at most KIV_FUZZ_BUILD_JOBS, default 3, jobs at once).
# The run starts from the target's seeds and regression inputs and writes
# what it finds new into a scratch folder, never into the repository; a
# crashing input is saved there too. At the end it prints the executions and
# the coverage reached.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
seconds=${2:?usage: fuzz.sh TARGET SECONDS [libFuzzer options...]}
shift 2
if [ ! -f "$src/fuzz/${target}_fuzz.cpp" ]; then
  echo "no fuzz target '$target'; there are:" $(cd "$src/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz.cpp//') >&2
  exit 2
fi

# setup.sh installs what is missing, clang and its runtimes included for a
# fuzzer tree, and configures the tree; only the one target is built here.
build="$src/build/fuzz"
jobs=${KIV_FUZZ_BUILD_JOBS:-3}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ KIV_SETUP_CONFIGURE_ONLY=1 "$src/scripts/setup.sh" "$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_FUZZERS=ON
fi
export CCACHE_BASEDIR="$src"
cmake --build "$build" --target "${target}_fuzzer" --parallel "$jobs"

# A unit that runs longer than this is a finding (a hang). Most targets'
# units take well under a second; the script target's regression inputs
# double a text up to the 256 MiB bound of a script value, which takes up to
# half a minute under this tree's sanitizers on a loaded machine.
case "$target" in
  script) timeout=120 ;;
  *) timeout=20 ;;
esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiv_fuzz_${target}.XXXXXX")
mkdir -p "$scratch/corpus" "$scratch/artifacts"
seeds=()
for folder in corpus regressions; do
  [ -d "$src/fuzz/$folder/$target" ] && seeds+=("$src/fuzz/$folder/$target")
done
echo "fuzzing $target for $seconds s; new inputs and findings go to $scratch"
log="$scratch/fuzz.log"
set +e
# The binaries load the plug-in and the XML module: see scripts/test.sh for
# why LeakSanitizer leaves their thread-local blocks to the C library's tables.
(cd "$scratch" && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0} \
  "$build/fuzz/${target}_fuzzer" "$scratch/corpus" "${seeds[@]}" \
  -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -artifact_prefix="$scratch/artifacts/" -print_final_stats=1 "$@") >"$log" 2>&1
status=$?
set -e
# The last progress line holds the executions and the coverage (fork mode
# prints no final statistics).
grep -E '^#[0-9]+' "$log" | tail -n 1 || true
grep -E '^(stat::number_of_executed_units|SUMMARY)' "$log" | sort | uniq -c || true
echo "target $target: exit $status; log $log"
ls "$scratch/artifacts" 2>/dev/null | sed "s|^|finding: $scratch/artifacts/|"
exit $status
