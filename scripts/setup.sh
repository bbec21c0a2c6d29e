#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds one build tree.
#   scripts/setup.sh <build-dir> [cmake options...]
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: setup.sh <build-dir> [cmake options...]}
shift

packages=(cmake ninja-build g++ ccache pkg-config python3
          libboost-dev libboost-regex-dev libboost-filesystem-dev
          libxerces-c-dev libloki-dev libgtest-dev libgmock-dev libbenchmark-dev)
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
cmake --build "$build" --parallel "$(nproc)"
