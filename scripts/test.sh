#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds and runs every test, then builds the
# non-GL tests under AddressSanitizer and UndefinedBehaviorSanitizer and runs them too. Every
# skipped test is listed, and one the README does not expect fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The layers of the tree, the tests' checks and the formatting hold before anything is built;
# the checks' own cases run first.
python3 -m unittest discover -s scripts/tests -p 'test_*.py'
python3 scripts/check-layers.py
python3 scripts/check-test-macros.py
scripts/check-format.sh
jobs=$(nproc)
preset=default
if [ -n "${CI:-}" ]; then preset=ci; fi

cmake --preset "$preset" >/dev/null
cmake --preset asan >/dev/null
# The README's commands, paths and counts against this tree.
python3 scripts/check-readme.py

# ctest, then the skips of the same run; both are reported before a failure stops the script.
run_tests() {
  local build=$1 ctest_preset=$2 status=0
  rm -rf "$build/test-results" "$build/ctest-junit.xml"
  ctest --preset "$ctest_preset" -j "$jobs" --output-junit "$PWD/$build/ctest-junit.xml" ||
    status=$?
  python3 scripts/check-skips.py --results "$build/test-results" \
    --junit "$build/ctest-junit.xml" || status=1
  return "$status"
}

cmake --build --preset "$preset" -j "$jobs"
run_tests build "$preset"

cmake --build --preset asan -j "$jobs"
run_tests build-asan asan
