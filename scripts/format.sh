#!/usr/bin/env bash
# Formats the tree's C++ sources with clang-format (style in .clang-format).
#   scripts/format.sh           rewrite every tracked source in place
#   scripts/format.sh --check   change nothing; list the files that differ,
#                               exit 1 if any does (what CI runs)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
cd "$src"
mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.cc')
if [ "${1:-}" = "--check" ]; then
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 20 clang-format --dry-run -Werror
  echo "format: ${#files[@]} sources as .clang-format writes them"
else
  printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 20 clang-format -i
fi
