#!/usr/bin/env bash
# Runs a command on a private Xvfb of a known size, also where a desktop is running: what the
# command does with windows, the pointer and the keyboard stays on that display, never on the
# user's. The screen is VAYLO_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH), 1920x1080x24 unless set. The
# server picks a free display number itself (-displayfd), so runs side by side never race for
# one; it ends with this script, also when the script is killed (its parent-death signal), and
# its output goes to a file of its own, printed only when it fails to start.
set -euo pipefail
screen="${VAYLO_XVFB_SCREEN:-1920x1080x24}"
dir=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
mkfifo "$dir/ready"
setpriv --pdeathsig KILL Xvfb -displayfd 3 -screen 0 "$screen" +extension GLX -noreset \
  -nolisten tcp 3>"$dir/ready" </dev/null >"$dir/log" 2>&1 &
xvfb=$!
if ! read -r number <"$dir/ready"; then
  echo "xvfb-exec.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
