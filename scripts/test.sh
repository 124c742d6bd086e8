#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs the tests, then the
# same tests again in an AddressSanitizer/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

scripts/build.sh build-asan -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")

# The Windows programs: cross-built with MinGW-w64 (dependencies from Debian's source packages,
# cached outside the clone) and run end to end under Wine.
scripts/windows/setup.sh
scripts/windows/deps.sh
scripts/windows/build.sh
tests/wine/run.sh
