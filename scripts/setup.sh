#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds one build tree.
#   scripts/setup.sh <build-dir> [cmake options...]
# A fuzzer tree (-DKIV_BUILD_FUZZERS=ON, scripts/fuzz.sh) also needs clang and
# its sanitizer runtimes; no other tree does. With KIV_SETUP_CONFIGURE_ONLY=1
# the tree is configured but not built (the caller builds what it needs).
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: setup.sh <build-dir> [cmake options...]}
shift

packages=(cmake ninja-build g++ ccache pkg-config python3 time
          libboost-dev libboost-regex-dev libboost-filesystem-dev
          libxerces-c-dev libloki-dev libgtest-dev libgmock-dev libbenchmark-dev)
for option in "$@"; do
  if [ "$option" = "-DKIV_BUILD_FUZZERS=ON" ]; then
    packages+=(clang libclang-rt-14-dev)
  fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A clone in another folder still hits the cache built from this one.
export CCACHE_BASEDIR="$src"
cmake -S "$src" -B "$build" -G Ninja "$@"
[ -n "${KIV_SETUP_CONFIGURE_ONLY:-}" ] || cmake --build "$build" --parallel "$(nproc)"
