#!/usr/bin/env bash
# Runs a command on an X display: the current one when there is one, otherwise a private Xvfb.
set -euo pipefail
if "$(dirname "$0")/has-display.sh"; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" "$@"
