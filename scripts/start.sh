#!/usr/bin/env bash
# Installs what is missing, builds the bundle and starts Vaylo. Without a display it runs under
# Xvfb, writes a screenshot of the first screen to build-run/first-screen.png and closes the app.
# Only the bundle is built (the "run" preset: optimised, line tables for crash reports, in
# build-run/); scripts/test.sh builds everything else.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset run >/dev/null
cmake --build --preset run -j "$(nproc)"
app=build-run/bundle/vaylo
if scripts/has-display.sh; then
  exec "$app" "$@"
fi
shot=build-run/first-screen.png
VAYLO_APP="$app" VAYLO_SHOT="$shot" xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset" \
  bash -c '
    "$VAYLO_APP" & pid=$!
    sleep "${VAYLO_SHOT_DELAY:-6}"
    import -window root "$VAYLO_SHOT"
    kill "$pid" 2>/dev/null || true
    wait "$pid" || true
  '
echo "Screenshot of the first screen: $shot"
