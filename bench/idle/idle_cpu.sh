#!/usr/bin/env bash
# CPU at rest, per screen: starts the bundle (a fresh home folder each time), opens one screen
# with xdotool the way a user does, leaves it alone, and reads the process's CPU time from
# /proc/<pid>/stat over a quiet stretch. Prints one line per screen: the share of one core.
#
# Usage: bench/idle/idle_cpu.sh [--bundle PATH] [--seconds N] [--shots DIR] [screen ...]
# (--shots keeps a screenshot of each screen as measured, to check that the clicks found it)
# Without a display it runs itself under Xvfb. The window is the runner's 1280x720 at (10, 10),
# so the places clicked are fixed; they follow the layouts at that size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bundle="$root/build/bundle/vaylo"
seconds=10
settle=4
shots=
screens=()
while [ $# -gt 0 ]; do
  case "$1" in
    --bundle) bundle=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --shots) shots=$2; mkdir -p "$shots"; shift 2 ;;
    *) screens+=("$1"); shift ;;
  esac
done

if [ ! -x "$bundle" ]; then
  echo "idle_cpu.sh: no bundle at $bundle (cmake --build --preset default --target vaylo)" >&2
  exit 2
fi
# Without a usable display the tool runs itself once under Xvfb; VAYLO_IDLE_XVFB marks that run,
# so a display that still cannot be used there stops it instead of starting Xvfb after Xvfb.
if ! "$root/scripts/has-display.sh"; then
  if [ -n "${VAYLO_IDLE_XVFB:-}" ]; then
    echo "idle_cpu.sh: the display Xvfb started (${DISPLAY:-none}) cannot be used" >&2
    exit 1
  fi
  VAYLO_IDLE_XVFB=1 exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$0" \
    --bundle "$bundle" --seconds "$seconds" ${shots:+--shots "$shots"} "${screens[@]}"
fi

# Each screen: the clicks (x,y in root coordinates) that open it from the home hub, with a
# pause after each.
declare -A route=(
  [home]=""
  [history]="1166,38"
  [account]="807,77"
  [coin]="178,250"
  [snap]="493,250"
  [wheel]="807,250"
  [adventure]="1122,250"
  [dice-setup]="178,560"
  [dice-roll]="178,560 387,690"
  [duel]="493,560"
  [bracket]="807,560"
  [games-hub]="1122,560"
  [gridlet]="1122,560 334,175"
  [dazod-avuzod]="1122,560 965,175"
  [rizoz-azaz]="1122,560 334,311"
  [rozar-izide]="1122,560 965,311"
)
order=(home history account coin snap wheel adventure dice-setup dice-roll duel bracket games-hub
       gridlet dazod-avuzod rizoz-azaz rozar-izide)
if [ ${#screens[@]} -eq 0 ]; then screens=("${order[@]}"); fi

ticks=$(getconf CLK_TCK)
cpu_ticks() {  # utime + stime of the whole process (every thread); empty once it is gone
  awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || true
}

printf '%-14s %8s\n' screen "% core"
for screen in "${screens[@]}"; do
  if [ -z "${route[$screen]+set}" ]; then
    echo "unknown screen: $screen (known: ${order[*]})" >&2
    exit 2
  fi
  home=$(mktemp -d /tmp/vaylo-idle-XXXXXX)
  HOME="$home" "$bundle" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Vaylo$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 1
  for click in ${route[$screen]}; do
    xdotool mousemove "${click%,*}" "${click#*,}" click 1
    sleep 1.5
  done
  # The pointer leaves the window, so no hover effect counts as motion.
  xdotool mousemove 1900 1060
  sleep "$settle"
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  if [ -n "$shots" ]; then import -window root -crop 1300x740+0+0 "$shots/$screen.png"; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  if [ -z "$before" ] || [ -z "$after" ]; then
    printf '%-14s %8s\n' "$screen" "exited"
    continue
  fi
  awk -v s="$screen" -v d=$((after - before)) -v t="$ticks" -v n="$seconds" \
    'BEGIN { printf "%-14s %8.1f\n", s, 100 * d / t / n }'
done
