#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds and runs every test, then builds the
# non-GL tests under AddressSanitizer and UndefinedBehaviorSanitizer and runs them too.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The layers of the tree and its formatting hold before anything is built.
python3 scripts/check-layers.py
scripts/check-format.sh
jobs=$(nproc)
preset=default
if [ -n "${CI:-}" ]; then preset=ci; fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
