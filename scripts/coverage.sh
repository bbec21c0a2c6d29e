#!/usr/bin/env bash
# Line coverage of the engine's folders by the test suites (gcov).
#   scripts/coverage.sh [ctest options, e.g. -L grammar]
# Builds build/coverage (Debug, instrumented, no sanitizers, no ccache: the
# counters' notes must belong to this tree), runs the suites and prints, per
# folder, the lines executed of the lines that carry code. A folder's own
# tests/ are not counted in its figure; files under build/ and system
# headers are not counted at all.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/coverage"
KIV_SETUP_CONFIGURE_ONLY=1 "$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug \
  -DKIV_BUILD_TESTS=ON -DKIV_COVERAGE=ON -DKIV_CCACHE=KIV_CCACHE-NOTFOUND >/dev/null
cmake --build "$build" --parallel "${KIV_COVERAGE_JOBS:-$(nproc)}"
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" --parallel "${KIV_COVERAGE_JOBS:-$(nproc)}" "$@" >"$build/ctest.log" 2>&1 \
  || echo "coverage: some tests failed (see $build/ctest.log); the figures count what ran"
python3 "$src/scripts/coverage_report.py" "$src" "$build"
