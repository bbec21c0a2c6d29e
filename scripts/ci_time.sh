#!/usr/bin/env bash
# Measures the test command as CI runs it on a small machine: a fresh clone of
# the current commit runs .ci/run pinned to two cores (taskset), first with an
# empty compiler cache (cold), then once more with the cache the first run
# filled (warm; the build trees are removed before it, the clone is kept).
#   scripts/ci_time.sh [CPU list for taskset, default 0,1]
# Prints each run's elapsed time, exit status and the load average before and
# after it: work of other processes on the machine inflates the figures. The
# logs, every line stamped with the seconds since the run began, stay in the
# scratch folder it names (the clone and the cache are removed at the end).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
command -v taskset >/dev/null || { echo "ci_time: taskset (util-linux) is missing" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiv_ci_time.XXXXXX")
# The host tests run the programs as an ordinary user when they run as root:
# that user must reach the clone's build tree (mktemp makes the folder 0700).
chmod 0755 "$scratch"
commit=$(git -C "$src" rev-parse HEAD)
git clone -q "$src" "$scratch/clone"
git -C "$scratch/clone" checkout -q "$commit"
# An empty cache of the run's own: nothing compiled before helps the cold run.
export CCACHE_DIR="$scratch/ccache"
mkdir -p "$CCACHE_DIR"

# Runs .ci/run in the clone; writes its stamped log to $scratch/$1.log.
measure() {
  local name=$1 start status now
  echo "ci_time: $name run of $commit on CPUs $cpus; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
  start=$(date +%s)
  set +e
  (cd "$scratch/clone" && taskset -c "$cpus" ./.ci/run) 2>&1 |
    while IFS= read -r line; do
      printf -v now '%(%s)T' -1
      printf '%6d %s\n' $((now - start)) "$line"
    done \
      >"$scratch/$name.log"
  status=${PIPESTATUS[0]}
  set -e
  local seconds=$(($(date +%s) - start))
  printf 'ci_time: %s: %d min %02d s, exit %d; load after: %s; log %s\n' "$name" \
    $((seconds / 60)) $((seconds % 60)) "$status" "$(cut -d' ' -f1-3 /proc/loadavg)" \
    "$scratch/$name.log"
}

measure cold
rm -rf "$scratch/clone/build"
measure warm
rm -rf "$scratch/clone" "$scratch/ccache"
