#!/usr/bin/env bash
# Starts the bundle again and again on the current X display, each time with an empty home folder,
# and times each start from the spawn to the first mapped window of the process it started (a
# window of the start before, still closing as its process ends, never counts). A start that has
# no window after --stuck-after seconds (60) is looked at while it waits: every thread's stack
# (gdb), a screenshot of the display and what the app wrote so far go to the output folder; it is
# then given the rest of five minutes before it is ended. Prints every start, the slowest and the
# stuck ones. The load is the caller's to make (see the README). Needs xdotool; gdb and
# ImageMagick's import for a stuck start.
#
# Usage: bench/startup/starts_under_load.sh [starts] [--bundle PATH] [--stuck-after SECONDS]
#          [--out DIR]        (run it under scripts/xvfb-exec.sh; 20 starts by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
starts=20
bundle="$root/build/bundle/vaylo"
stuck_after=60
out=$(mktemp -d /tmp/vaylo-starts.XXXXXX)
while [ $# -gt 0 ]; do
  case "$1" in
    --bundle) bundle=$2; shift 2 ;;
    --stuck-after) stuck_after=$2; shift 2 ;;
    --out) out=$2; mkdir -p "$out"; shift 2 ;;
    *) starts=$1; shift ;;
  esac
done
[ -n "${DISPLAY:-}" ] || { echo "no X display (run it under scripts/xvfb-exec.sh)" >&2; exit 1; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
app=
trap 'kill "$wm" 2>/dev/null || true; [ -z "$app" ] || kill -KILL "$app" 2>/dev/null || true' EXIT

slowest=0
stuck=0
never=0
for ((i = 1; i <= starts; i++)); do
  home=$(mktemp -d)
  started=$(now_ms)
  HOME=$home "$bundle" >"$home/log" 2>&1 </dev/null &
  app=$!
  shown=
  looked=
  while :; do
    # --all: without it xdotool joins the conditions with "or", and any window titled Vaylo counts.
    if xdotool search --all --onlyvisible --pid "$app" --name '^Vaylo$' >/dev/null 2>&1; then
      shown=$(( $(now_ms) - started ))
      break
    fi
    kill -0 "$app" 2>/dev/null || break
    waited=$(( $(now_ms) - started ))
    if [ -z "$looked" ] && [ "$waited" -ge $((stuck_after * 1000)) ]; then
      looked=1
      stuck=$((stuck + 1))
      gdb -batch -p "$app" -ex 'thread apply all bt' >"$out/start-$i-stacks.txt" 2>&1 || true
      import -window root "$out/start-$i-screen.png" 2>/dev/null || true
      cp "$home/log" "$out/start-$i-log.txt"
      echo "start $i: no window after ${stuck_after} s; stacks, screenshot and log in $out"
    fi
    [ "$waited" -lt 300000 ] || break
    sleep 0.02
  done
  if [ -n "$shown" ]; then
    echo "start $i: window after $shown ms${looked:+ (it was stuck)}"
    [ "$shown" -le "$slowest" ] || slowest=$shown
  else
    never=$((never + 1))
    echo "start $i: no window (the app $(kill -0 "$app" 2>/dev/null && echo 'still ran' || echo 'had ended'))"
    cp "$home/log" "$out/start-$i-log.txt"
  fi
  kill -TERM "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
  rm -rf "$home"
done
echo "$starts starts: slowest window $slowest ms; $stuck without a window after ${stuck_after} s; $never never showed one"
[ "$never" -eq 0 ]
