#!/usr/bin/env bash
# Runs one test program of the sanitizer build. LeakSanitizer checks for leaks as the program
# exits, from a tracer that stops every thread; now and then (about once in a few hundred runs
# here, more often on a busy machine) that tracer itself crashes ("Tracer caught signal 11" and
# "LeakSanitizer has encountered a fatal error") after every case has passed, and the program
# ends red with no leak found. Only then is the program run once more, whole, leak check and
# all; any other failure, or a tracer crash beside a failed case, stands as it is.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT

"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] &&
  grep -q '^Tracer caught signal' "$log" &&
  grep -q 'LeakSanitizer has encountered a fatal error' "$log" &&
  ! grep -q '^\[  FAILED  \]' "$log" &&
  ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log"; then
  echo "sanitizer-exec: LeakSanitizer's tracer crashed after the cases passed; running again"
  "$@"
  status=$?
fi
exit "$status"
