#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and starts Pellora.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES
# The test tree asks for test-only packages; starting the program needs none of them.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)" --target Pellora

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/Pellora
fi

# No display: run it in a private Xvfb and leave a screenshot behind.
# shellcheck disable=SC2086
scripts/deps.sh $RUN_PACKAGES
echo "No display found: starting Pellora in a private Xvfb (screenshot: build/screenshot.png)."
read -r display xvfb < <(tests/support/with-xvfb.sh --start --screen 1920x1080x24)
export DISPLAY=$display
build/Pellora &
app=$!
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1 && break
  sleep 0.1
done
# Painted once two pictures in a row agree.
previous=
for _ in $(seq 1 25); do
  import -window root build/screenshot.png
  current=$(md5sum <build/screenshot.png)
  [ "$current" = "$previous" ] && break
  previous=$current
  sleep 0.2
done
echo "Screenshot saved to build/screenshot.png. Pellora keeps running on DISPLAY=$DISPLAY; press Ctrl+C to stop."
trap 'kill $app $xvfb 2>/dev/null' INT TERM EXIT
wait $app
