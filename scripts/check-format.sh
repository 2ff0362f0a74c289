#!/usr/bin/env bash
# Every C++ file of the tree is formatted with the checked-in .clang-format; lists the ones that
# are not and fails. Run `scripts/check-format.sh --fix` to format them. Without a working
# clang-format nothing can be checked, and that fails too (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
if ! version=$(clang-format --version 2>&1); then
  printf 'check-format: no working clang-format in PATH (%s); scripts/setup.sh installs it\n' \
    "${version:-not found}" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^runner/windows/imports/')
if [ ${#files[@]} -eq 0 ]; then
  echo "check-format: git lists no C++ file here; nothing could be checked" >&2
  exit 1
fi
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format run over every file; each unformatted spot is reported as
# "file:line:col: error". Any other failure (an unreadable .clang-format, a crash) is shown.
status=0
report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1) || status=$?
unformatted=$(printf '%s\n' "$report" | grep -E '^[^ ]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u || true)
if [ -n "$unformatted" ]; then
  printf 'Not formatted with .clang-format (scripts/check-format.sh --fix):\n'
  printf '%s\n' "$unformatted" | sed 's/^/  /'
  exit 1
fi
if [ "$status" -ne 0 ]; then
  printf 'check-format: clang-format failed (exit %s) without naming an unformatted file:\n%s\n' \
    "$status" "$(printf '%s\n' "$report" | head -20)" >&2
  exit 1
fi
