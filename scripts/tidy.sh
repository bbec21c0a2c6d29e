#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over the tree's translation units.
#   scripts/tidy.sh                 every source file the build compiles
#   scripts/tidy.sh --changed BASE  only the sources changed since BASE (a git
#                                   revision), and the sources of headers changed
#   scripts/tidy.sh FILE...         the given source files
# Uses the compile commands of build/tidy (configured here when missing; no
# build is needed). Exit status 0 when no check reports, 1 otherwise.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/tidy"
jobs=${KIV_TIDY_JOBS:-$(nproc)}
# A change without C++ sources or headers needs no compile commands: the
# tree is not configured for it.
if [ "${1:-}" = "--changed" ] &&
  [ -z "$(git -C "$src" diff --name-only --diff-filter=d "${2:?"--changed needs a git revision"}" \
    -- '*.h' '*.hpp' '*.cpp' '*.cc')" ]; then
  echo "tidy: nothing to check"
  exit 0
fi
if [ ! -f "$build/compile_commands.json" ]; then
  KIV_SETUP_CONFIGURE_ONLY=1 "$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug \
    -DKIV_BUILD_TESTS=ON -DKIV_BUILD_BENCHMARKS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
fi
cd "$src"
compiled=$(python3 -c '
import json, os, sys
root = sys.argv[1]
for entry in json.load(open(sys.argv[2])):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(root + "/") and "/build/" not in path[len(root):]:
        print(os.path.relpath(path, root))
' "$src" "$build/compile_commands.json" | sort -u)

if [ "${1:-}" = "--changed" ]; then
  base=${2:?"--changed needs a git revision"}
  changed=$(git diff --name-only --diff-filter=d "$base" -- '*.h' '*.hpp' '*.cpp' '*.cc' || true)
  files=()
  for f in $changed; do
    case "$f" in
      *.h|*.hpp)
        # A header is checked through the sources of its folder that include it.
        stem=$(basename "$f")
        for c in $(grep -l -- "$stem\"" $compiled 2>/dev/null || true); do files+=("$c"); done ;;
      *) grep -qx -- "$f" <<<"$compiled" && files+=("$f") ;;
    esac
  done
  mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u | sed '/^$/d')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files <<<"$compiled"
fi
[ ${#files[@]} -eq 0 ] && { echo "tidy: nothing to check"; exit 0; }

folders='analysis|benchmarks|compiler|engine|examples|foundation|fuzz|grammar|interpreter|ivalrun|mailplugin|notation|persistence|project|runtime|tests|tools'
filter="^$src/($folders)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c \
  'clang-tidy --quiet -p "$1" --header-filter="$2" "$3" 2>/dev/null || echo "FAILED $3"' _ "$build" "$filter" {} \
  >"$log" || true
# A header's finding shows once per source that includes it: report it once.
findings=$(grep -E '^/.*: (warning|error): ' "$log" | sort -u || true)
failed=$(grep '^FAILED ' "$log" || true)
if [ -n "$findings" ]; then
  printf '%s\n' "$findings"
  echo "tidy: $(printf '%s\n' "$findings" | wc -l) findings in ${#files[@]} sources"
  exit 1
fi
if [ -n "$failed" ]; then
  printf '%s\n' "$failed"; cat "$log"; exit 1
fi
echo "tidy: ${#files[@]} sources, no findings"
