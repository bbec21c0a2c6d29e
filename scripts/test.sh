#!/usr/bin/env bash
# The project's test command: install what is missing, check the sources'
# format (scripts/format.sh --check) and run the tidy checks on the sources
# the change touches (scripts/tidy.sh --changed), build the test tree with
# AddressSanitizer and UndefinedBehaviorSanitizer and warnings as errors
# (benchmarks are built too, so they cannot rot, but not run), run every
# suite, each test once. Then every suite runs once more in an optimised tree
# (Release, tests built), where the compiler's optimisations meet the engine
# as users build it. Last, the smallest libFuzzer target is built
# with clang in the fuzz tree (scripts/fuzz.sh), so that the tree cannot rot,
# and runs its seeds.
#   scripts/test.sh [ctest options, e.g. -L foundation]
# ctest options apply to the sanitized tree only; with KIV_TEST_NO_RELEASE=1
# the optimised tree is skipped, with KIV_TEST_NO_FUZZ=1 the fuzz tree.
# tests/README.md gives the times on two cores (scripts/ci_time.sh).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/test"
status=0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
command -v clang-format >/dev/null || missing+=(clang-format)
command -v clang-tidy >/dev/null || missing+=(clang-tidy)
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The sources must read as .clang-format writes them.
"$src/scripts/format.sh" --check || status=1

# The sources the last commit touches must pass the checks of .clang-tidy
# (the full pass over every source is `scripts/tidy.sh` alone: it takes long;
# `scripts/tidy.sh --changed REV` checks a longer change). A shallow clone is
# deepened by one commit for it; a checkout without an earlier commit checks
# nothing here.
tidy_base=""
if ! git -C "$src" rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null &&
  [ "$(git -C "$src" rev-parse --is-shallow-repository)" = true ]; then
  git -C "$src" fetch -q --deepen=1 2>/dev/null || true
fi
tidy_base=$(git -C "$src" rev-parse -q --verify 'HEAD~1^{commit}' || true)
if [ -n "$tidy_base" ]; then
  "$src/scripts/tidy.sh" --changed "$tidy_base" || status=1
else
  echo "tidy: no earlier commit to compare with; the full pass is scripts/tidy.sh"
fi

"$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON -DKIV_BUILD_TESTS=ON \
  -DKIV_BUILD_BENCHMARKS=ON -DKIV_WERROR=ON
(
  # LeakSanitizer does not follow loaded libraries' thread-local blocks on
  # its own (intercept_tls_get_addr=0): GCC 12's runtime misreads a block
  # that begins 16 bytes into a page and its exit scan crashes ("Tracer
  # caught signal 11"); the C library's own tables still lead it to them.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Each test runs once: a test that fails one time in two fails here.
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
) || status=$?

if [ -z "${KIV_TEST_NO_RELEASE:-}" ]; then
  release="$src/build/test-release"
  # The readers' automaton images are the file the sanitized tree's
  # generator wrote: the same sources make the same file.
  KIV_SETUP_CONFIGURE_ONLY=1 "$src/scripts/setup.sh" "$release" \
    -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=ON \
    -DKIV_READER_AUTOMATONS_SOURCE="$build/generated/readerautomatons.cpp"
  export CCACHE_BASEDIR="$src"
  cmake --build "$release" --parallel "$(nproc)"
  # Every suite runs here too: a fault that only optimisation shows (a value
  # read after its lifetime, which the sanitized tree's code happens to keep)
  # fails here.
  ctest --test-dir "$release" --output-on-failure --parallel "$(nproc)" || status=1
fi

if [ -z "${KIV_TEST_NO_FUZZ:-}" ]; then
  # The fuzz tree of scripts/fuzz.sh (clang, libFuzzer with ASan and UBSan;
  # setup.sh installs clang for it): its text target links the foundation
  # only, so it builds quickly, together with the XML module; it runs its
  # seeds once.
  fuzz="$src/build/fuzz"
  if [ ! -f "$fuzz/build.ninja" ]; then
    CC=clang CXX=clang++ KIV_SETUP_CONFIGURE_ONLY=1 "$src/scripts/setup.sh" "$fuzz" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_BUILD_TESTS=OFF -DKIV_BUILD_FUZZERS=ON
  fi
  export CCACHE_BASEDIR="$src"
  if cmake --build "$fuzz" --parallel "$(nproc)" --target text_fuzzer kiv_xml; then
    # libFuzzer writes what it finds into its first folder: a scratch one.
    scratch=$(mktemp -d)
    "$fuzz/fuzz/text_fuzzer" -runs=0 "$scratch" "$src/fuzz/corpus/text" \
      "$src/fuzz/regressions/text" || status=1
    rm -rf "$scratch"
  else
    status=1
  fi
fi
exit "$status"
