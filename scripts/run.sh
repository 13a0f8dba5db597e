#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and starts Pellora.
#
# PELLORA_RUN_ONCE=1 proves the program starts, then ends: Pellora runs in a
# private Xvfb (whatever display there is), the script waits for its window,
# saves build/screenshot.png, stops it and exits 0 (1 when no window came).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES
# The test tree asks for test-only packages; starting the program needs none of them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target Pellora

once=${PELLORA_RUN_ONCE:-0}
if [ "$once" != 1 ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/Pellora
fi

# No display (or one run asked for): run it in a private Xvfb and leave a
# screenshot behind.
# shellcheck disable=SC2086
scripts/deps.sh $RUN_PACKAGES
echo "Starting Pellora in a private Xvfb (screenshot: build/screenshot.png)."
read -r display xvfb < <(tests/support/with-xvfb.sh --start --screen 1920x1080x24)
export DISPLAY=$display
build/Pellora &
app=$!
trap 'kill $app $xvfb 2>/dev/null' INT TERM EXIT
shown=0
for _ in $(seq 1 300); do
  xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1 && { shown=1; break; }
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
if [ "$once" = 1 ] && [ "$shown" = 0 ]; then
  echo "Pellora showed no window." >&2
  exit 1
fi
# Painted once two pictures in a row agree.
previous=
for _ in $(seq 1 25); do
  import -window root build/screenshot.png
  current=$(md5sum <build/screenshot.png)
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
if [ "$once" = 1 ]; then
  echo "Pellora showed its window; screenshot saved to build/screenshot.png."
  exit 0
fi
echo "Screenshot saved to build/screenshot.png. Pellora keeps running on DISPLAY=$DISPLAY; press Ctrl+C to stop."
wait $app
