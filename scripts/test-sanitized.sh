#!/bin/bash
# Builds the core, the batch driver, the platform layer and their tests with AddressSanitizer
# and UBSan into build-asan/ and runs those tests there (the windows' tests run in the plain
# build).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" git patch  # git and patch: what some tests run
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKORVANE_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" -j "$(nproc)" --target core_tests batch_tests mulzo-batch platform_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
"$root/build-asan/bin/core_tests" --gtest_brief=1
"$root/build-asan/bin/batch_tests" --gtest_brief=1
QT_QPA_PLATFORM=offscreen "$root/build-asan/bin/platform_tests" --gtest_brief=1
