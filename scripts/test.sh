#!/bin/bash
# Installs what is missing, builds with assertions on into build-checked/ (build/ stays the
# program's Release build, as scripts/build.sh makes it), and runs every test headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" git patch  # git and patch: what some tests run
. "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$root/build-checked" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVANE_CHECKED=ON \
    "${launcher[@]}" >/dev/null
cmake --build "$root/build-checked" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$root/build-checked" --output-on-failure -j "$(nproc)"
