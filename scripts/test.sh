#!/usr/bin/env bash
# The project's test command: install what is missing, build the test tree
# with AddressSanitizer and UndefinedBehaviorSanitizer (benchmarks are built
# too, so they cannot rot, but not run), run every suite.
#   scripts/test.sh [ctest options, e.g. -L foundation]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/test"
"$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_BUILD_TESTS=ON -DKIV_BUILD_BENCHMARKS=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
