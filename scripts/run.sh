#!/usr/bin/env bash
# Installs what is missing, builds a release build in build/ and starts Pellora.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target Pellora

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/Pellora
fi

# No display: run it in a private Xvfb and leave a screenshot behind.
# shellcheck disable=SC2086
scripts/deps.sh $RUN_PACKAGES
echo "No display found: starting Pellora in a private Xvfb (screenshot: build/screenshot.png)."
fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 num <"$fifo"; rm -f "$fifo"
export DISPLAY=":$num"
build/Pellora &
app=$!
for _ in $(seq 1 50); do
  xdotool search --name '^Tallisk$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
import -window root build/screenshot.png
echo "Screenshot saved to build/screenshot.png. Pellora keeps running on DISPLAY=$DISPLAY; press Ctrl+C to stop."
trap 'kill $app $xvfb 2>/dev/null' INT TERM EXIT
wait $app
