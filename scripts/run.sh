#!/usr/bin/env bash
# The project's main job: install what is missing, build the release tree and
# run the command-line host. The engine cannot transform yet, so the host
# reports the engine library's version.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build="$src/build/release"
"$src/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DKIV_BUILD_TESTS=OFF
"$build/tools/morvane" --version
