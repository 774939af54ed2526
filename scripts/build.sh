#!/bin/bash
# Configures and builds the programs and the benchmarks, Release, into build/ (executables in
# build/bin). The tests build apart, with assertions on: scripts/test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build" -j "$(nproc)"
