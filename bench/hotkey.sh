#!/usr/bin/env bash
# Hotkey to launch: Pellora against sxhkd, taking turns in one run, and the
# floor beside them.
#
#   bench/hotkey.sh [PRESSES] [BLOCK]   (default 50 presses of each combination
#                                        for each program, in blocks of 10)
#
# Both programs bind the same combinations to the same target, bench/tools/stamp,
# which appends the wall-clock time (microseconds) to a FIFO that this script
# reads: Ctrl+Alt+5 (main key 5: KeypadMain/Num5) and Ctrl+Alt+KP_5 (keypad key
# 5: KeypadNumber/Num5; sxhkd matches the keysym of the key's first level,
# KP_Begin, so its binding names that one: same key, same grab).
# Only one program can hold the key grabs, so they take turns in blocks: one
# program is started, answers BLOCK presses of each combination, is stopped,
# and the next one takes over; the order rotates from block to block.
#
# One xdotool process reads its commands from a pipe ("xdotool -"), so the time
# taken just before a "key --delay 0 ..." line is written to it is the moment
# the key is sent, without xdotool's own start-up. Latency = stamp time - that
# moment. After each launch the script waits 100 ms before the next press.
#
# The floor (bench/tools/floor) takes its turns too: it grabs the same two
# combinations and posix_spawns the target directly on each press, nothing
# else. Its time is what no launcher can save (xdotool, the X server, one
# wake-up, the target's own start); the script prints it, its ratio to sxhkd
# (the best ratio any launcher could reach) and what Pellora takes above it.
#
# BENCH_HIDDEN=1: before each of Pellora's presses its window is shown and
# hidden again with Ctrl+Alt+0 (bench/tools/keytime), then BENCH_HIDDEN_GAP_MS
# (default 1000) pass: every press is the first one after a hide, when the
# pages let go of on hiding have to come back. sxhkd waits as long (twice the
# gap) before each of its presses.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
presses=${1:-50}
block=${2:-10}
hidden_gap=${BENCH_HIDDEN_GAP_MS:-1000}

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
stamp=$app/stamp
bench_config "$app/config" "$stamp" KeypadMain/Num5 KeypadNumber/Num5
cat >"$WORK/sxhkdrc" <<EOF
ctrl + alt + 5
	$stamp
ctrl + alt + KP_Begin
	$stamp
EOF

# The stamps arrive through a FIFO held open here for reading and writing, so
# a read blocks until the launched program has written its line.
mkfifo "$stamp.log"
exec {stamps}<>"$stamp.log"

coproc XDO { exec xdotool - 2>>"$WORK/xdotool.log"; }
bench_track "$XDO_PID"
xdo=${XDO[1]}

daemon_pid=

start() {
  case $1 in
    pellora) "$app/Pellora" >>"$WORK/pellora.log" 2>&1 </dev/null & ;;
    # sxhkd runs each command through $SHELL -c: Debian's /bin/sh (dash).
    sxhkd) SHELL=/bin/sh sxhkd -c "$WORK/sxhkdrc" >>"$WORK/sxhkd.log" 2>&1 </dev/null & ;;
    floor) "$TOOLS/floor" "$stamp" >>"$WORK/floor.log" 2>&1 </dev/null & ;;
  esac
  daemon_pid=$!
  bench_track "$daemon_pid"
}

stop() {
  kill "$daemon_pid" 2>/dev/null || true
  wait "$daemon_pid" 2>/dev/null || true
}

# Presses a combination until the program answers, so that measuring starts
# only when its grabs are in place (and its first launch is behind it).
answers() {
  local i
  for i in $(seq 1 10); do
    echo "key --delay 0 ${BENCH_COMBO[$1]}" >&"$xdo"
    if read -r -t 0.3 -u "$stamps" _; then
      bench_drain
      return 0
    fi
  done
  return 1
}

# start_ready DAEMON: starts it and waits until it answers both combinations.
# The X server may still hold the grabs of the program stopped just before
# (it has not yet seen that connection close): then the new one is refused
# its grabs, and is started again.
start_ready() {
  local attempt
  for attempt in 1 2 3 4 5; do
    start "$1"
    if answers main && answers keypad; then
      return 0
    fi
    stop
  done
  echo "bench: $1 does not answer its hotkeys" >&2
  exit 1
}

blocks=$(((presses + block - 1) / block))
for ((b = 0; b < blocks; b++)); do
  case $((b % 3)) in
    0) order=(pellora sxhkd floor) ;;
    1) order=(sxhkd floor pellora) ;;
    2) order=(floor pellora sxhkd) ;;
  esac
  for daemon in "${order[@]}"; do
    start_ready "$daemon"
    for ((i = 0; i < block; i++)); do
      for key in main keypad; do
        if [ -n "${BENCH_HIDDEN:-}" ]; then
          if [ "$daemon" = pellora ]; then
            "$TOOLS/keytime" toggle ctrl+alt+0 1 "$hidden_gap" "$daemon_pid" >/dev/null
          else
            # The same pause before the press: a machine idle for a second
            # answers more slowly than one that just served a press.
            bench_sleep "$(awk -v g="$hidden_gap" 'BEGIN { print 2 * g / 1000 }')"
          fi
        fi
        bench_press "$daemon" "$key"
      done
    done
    stop
  done
done

bench_latency_table pellora sxhkd "ratio of medians, Pellora / sxhkd (goal: <= 0.50)"

echo
echo "the floor: grab and posix_spawn, nothing else (ms)"
printf '%-8s %8s %8s %8s %6s %14s %16s\n' key median p10 p90 n "floor / sxhkd" "Pellora - floor"
for key in main keypad; do
  read -r fm fp10 fp90 fn < <(bench_stats <"$WORK/floor-$key")
  read -r pm _ < <(bench_stats <"$WORK/pellora-$key")
  read -r sm _ < <(bench_stats <"$WORK/sxhkd-$key")
  printf '%-8s %8.2f %8.2f %8.2f %6d %14s %16s\n' "$key" "$fm" "$fp10" "$fp90" "$fn" "$(bench_ratio "$fm" "$sm")" \
    "$(awk -v p="$pm" -v f="$fm" 'BEGIN { printf "%.2f", p - f }')"
done
