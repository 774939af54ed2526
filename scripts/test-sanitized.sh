#!/bin/bash
# Builds the core, the batch driver, the platform layer and their tests with AddressSanitizer,
# UBSan and assertions on into build-asan/ and runs those tests there through ctest, with its
# time limits (the windows' tests run in the checked build of scripts/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" git patch  # git and patch: what some tests run
. "$root/scripts/compiler_cache.sh"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVANE_CHECKED=ON \
    -DSKORVANE_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$root/build-asan" -j "$(nproc)" --target core_tests batch_tests mulzo-batch platform_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$root/build-asan" --output-on-failure -j "$(nproc)" -L '^(core|batch|platform)$'
