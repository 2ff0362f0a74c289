#!/usr/bin/env bash
# Exits 0 when $DISPLAY names a usable X display. Asked with xdpyinfo where it is installed;
# without it a local display counts when its socket exists, and a remote one is trusted.
display="${DISPLAY:-}"
[ -n "$display" ] || exit 1
if command -v xdpyinfo >/dev/null 2>&1; then
  exec xdpyinfo >/dev/null 2>&1
fi
case "$display" in
  :*) number="${display#:}"; [ -S "/tmp/.X11-unix/X${number%%.*}" ] ;;
  *) exit 0 ;;
esac
