#!/usr/bin/env bash
# Hotkey to launch through the desktop's global shortcuts portal, beside the
# same presses through Pellora's own X11 key grabs, in one run.
#
#   bench/portal.sh [PRESSES]   (default 30 presses of each combination and way)
#
# The portal is the real chain of a KDE desktop (tests/support/with-portal.sh:
# kglobalaccel5 grabs the keys on the display, xdg-desktop-portal-kde and
# xdg-desktop-portal send Activated to Pellora over a private session bus).
# Pellora binds Ctrl+Alt+5 (KeypadMain/Num5) and Ctrl+Alt+KP_5 (KeypadNumber/Num5)
# to bench/tools/stamp, which writes the wall-clock time (microseconds) to a
# FIFO this script reads; a key is sent by one long-running "xdotool -", the
# time taken just before its line is written (as bench/hotkey.sh does).
# The two ways cannot take turns: kglobalaccel5 keeps its grabs while its
# session lives. The grabs are measured first, then the portal, on one display.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
presses=${1:-30}

# measure WAY: starts Pellora with that hotkey backend, waits until it
# answers both combinations, presses each PRESSES times, stops it.
measure() {
  local way=$1 key i pid
  mkfifo "$WORK/stamp.log"
  exec {stamps}<>"$WORK/stamp.log"
  coproc XDO { exec xdotool - 2>>"$WORK/xdotool.log"; }
  local xdo=${XDO[1]} xdo_pid=$XDO_PID
  # The portal's keypad triggers are read with Num Lock on; so are both ways here.
  xset q | grep -q "Num Lock: *on" || xdotool key Num_Lock
  PELLORA_HOTKEYS=$way "$WORK/app/Pellora" >>"$WORK/pellora-$way.log" 2>&1 </dev/null &
  pid=$!
  # The portal binds asynchronously: press until the launch comes back.
  for key in main keypad; do
    for i in $(seq 1 100); do
      echo "key --delay 0 ${BENCH_COMBO[$key]}" >&"$xdo"
      if read -r -t 0.3 -u "$stamps" _; then break; fi
      if ((i == 100)); then
        echo "bench: Pellora ($way) does not answer ${BENCH_COMBO[$key]}" >&2
        kill "$pid" "$xdo_pid" 2>/dev/null
        return 1
      fi
    done
  done
  bench_drain
  for ((i = 0; i < presses; i++)); do
    for key in main keypad; do
      bench_press "$way" "$key"
    done
  done
  kill "$pid" "$xdo_pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  exec {stamps}>&-
  rm -f "$WORK/stamp.log"
}

if [ "${1:-}" = "--portal-inside" ]; then
  # Run again by with-portal.sh on its private bus, with the outer run's folder.
  rmdir "$WORK"
  WORK=$PORTAL_BENCH_WORK presses=$2 BENCH_KEEP=1
  measure portal
  exit
fi

bench_build
# shellcheck source=../scripts/packages.sh
. "$REPO/scripts/packages.sh"
# The portal chain's packages (the tests' list holds them among others).
"$REPO/scripts/deps.sh" xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin dbus-daemon \
  libglib2.0-bin x11-xserver-utils >/dev/null
bench_xvfb
app=$(bench_app_dir app)
cp "$TOOLS/stamp" "$app/"
# The stamp writes to <its own path>.log: the FIFO that measure() makes.
ln -s "$WORK/stamp.log" "$app/stamp.log"
bench_config "$app/config" "$app/stamp" KeypadMain/Num5 KeypadNumber/Num5

measure x11
# The chain's processes are ended by with-portal.sh when the measurement returns.
PORTAL_BENCH_WORK=$WORK "$REPO/tests/support/with-portal.sh" "$0" --portal-inside "$presses" 2>>"$WORK/portal.log" \
  || { tail -n 20 "$WORK/portal.log" >&2; exit 1; }

bench_latency_table portal x11 "ratio of medians, portal / X11 grabs"
