#!/usr/bin/env bash
# Every C++ file of the tree is formatted with the checked-in .clang-format; lists the ones that
# are not and fails. Run `scripts/check-format.sh --fix` to format them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^runner/windows/imports/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format run over every file; each unformatted spot is reported as "file:line:col: error".
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 || true)
unformatted=$(printf '%s\n' "$report" | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
  printf 'Not formatted with .clang-format (scripts/check-format.sh --fix):\n'
  printf '%s\n' "$unformatted" | sed 's/^/  /'
  exit 1
fi
