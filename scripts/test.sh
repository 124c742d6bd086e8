#!/usr/bin/env bash
# Sets up the machine, builds everything with warnings as errors and runs the tests, then the
# same tests again in an AddressSanitizer/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

# run_tests FOLDER [VARIABLE=VALUE...]: the build's tests, in the empty folder they run from, which
# they must leave empty.
run_tests() {
  local dir=$1; shift
  rm -rf "$dir/tests-run"
  mkdir "$dir/tests-run"
  (cd "$dir" && env "$@" ctest --output-on-failure -j "$jobs")
  if [ -n "$(ls -A "$dir/tests-run")" ]; then
    echo "test.sh: the tests wrote into the folder they ran from, $dir/tests-run:" >&2
    ls -A "$dir/tests-run" >&2
    exit 1
  fi
}

scripts/build.sh build
run_tests build

scripts/build.sh build-asan -DVELMORA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
run_tests build-asan ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1

# The Windows programs: cross-built with MinGW-w64 (dependencies from Debian's source packages,
# cached outside the clone) and run end to end under Wine.
scripts/windows/setup.sh
scripts/windows/deps.sh
scripts/windows/build.sh
tests/wine/run.sh
