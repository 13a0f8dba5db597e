# Shared by the benchmark scripts (sourced): building, a private X server,
# a folder of the program's own, configuration documents and statistics.

export LC_ALL=C
BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(dirname "$BENCH_DIR")
BUILD=${PELLORA_BENCH_BUILD:-$REPO/build-bench}
TOOLS=$BUILD/tools
# PELLORA_EXE=/path/to/Pellora measures that executable instead of building one.
PELLORA_EXE=${PELLORA_EXE:-}
WORK=$(mktemp -d /tmp/pellora-bench.XXXXXX)
BENCH_PIDS=()

bench_cleanup() {
  local pid
  for pid in "${BENCH_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${BENCH_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  [ -n "${BENCH_KEEP:-}" ] || rm -rf "$WORK"
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# Remembers a background process so that it is ended on exit.
bench_track() {
  BENCH_PIDS+=("$1")
}

# Installs what is missing, then builds Pellora (Release, no tests; unless
# PELLORA_EXE names one) and the helpers in bench/.
bench_build() {
  # shellcheck source=../scripts/packages.sh
  . "$REPO/scripts/packages.sh"
  # shellcheck disable=SC2086
  "$REPO/scripts/deps.sh" $BUILD_PACKAGES $BENCH_PACKAGES
  local log=$WORK/build.log
  if ! { { [ -n "$PELLORA_EXE" ] \
             || { cmake -S "$REPO" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=OFF \
                    && cmake --build "$BUILD" --target Pellora -j"$(nproc)"; }; } \
           && cmake -S "$BENCH_DIR" -B "$TOOLS" -DCMAKE_BUILD_TYPE=Release \
           && cmake --build "$TOOLS" -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench: build failed" >&2
    exit 1
  fi
}

# Starts a private Xvfb (the server picks a free display number) and points
# DISPLAY at it. The session's display is never used.
bench_xvfb() {
  local display pid
  read -r display pid < <("$REPO/tests/support/with-xvfb.sh" --start --screen 1920x1080x24)
  if [ -z "${pid:-}" ]; then
    echo "bench: Xvfb did not start" >&2
    exit 1
  fi
  bench_track "$pid"
  export DISPLAY=$display QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  export XDG_RUNTIME_DIR=$WORK/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# bench_app_dir NAME: a folder of its own holding a copy of the executable, so
# that its `config` lives there. Prints the folder.
bench_app_dir() {
  local dir=$WORK/$1
  mkdir -p "$dir"
  cp "${PELLORA_EXE:-$BUILD/Pellora}" "$dir/Pellora"
  echo "$dir"
}

# bench_config FILE TARGET KEY...: the configuration document with the given
# keys (e.g. KeypadMain/Num5) bound to TARGET with both modifiers, "Alt|Ctrl".
bench_config() {
  local file=$1 target=$2 pad n element
  shift 2
  {
    echo "<?xml version='1.0' encoding='UTF-8'?>"
    echo '<Application Version="1.0.0">'
    echo ' <System firstReadMe="1" startupFlag="1" hideKeyboardFlag="0">'
    echo '  <Window/>'
    echo ' </System>'
    echo ' <ScriptInterpreter>'
    echo '  <Python/>'
    echo '  <Cmd/>'
    echo ' </ScriptInterpreter>'
    for pad in KeypadMain KeypadNumber; do
      echo " <$pad>"
      for n in 1 2 3 4 5 6 7 8 9; do
        element="  <Num$n/>"
        case " $* " in
          *" $pad/Num$n "*) element="  <Num$n fullFilePath=\"$target\" shortcuts=\"Alt|Ctrl\" alias=\"\"/>" ;;
        esac
        echo "$element"
      done
      echo " </$pad>"
    done
    echo '</Application>'
  } >"$file"
}

# All eighteen key elements, for bench_config.
BENCH_ALL_KEYS="KeypadMain/Num1 KeypadMain/Num2 KeypadMain/Num3 KeypadMain/Num4 KeypadMain/Num5 KeypadMain/Num6
KeypadMain/Num7 KeypadMain/Num8 KeypadMain/Num9 KeypadNumber/Num1 KeypadNumber/Num2 KeypadNumber/Num3
KeypadNumber/Num4 KeypadNumber/Num5 KeypadNumber/Num6 KeypadNumber/Num7 KeypadNumber/Num8 KeypadNumber/Num9"

# The two combinations the hotkey benchmarks press: main key 5 and keypad key 5.
declare -A BENCH_COMBO=([main]="ctrl+alt+5" [keypad]="ctrl+alt+KP_5")

# The hotkey benchmarks send keys by writing lines to the file descriptor $xdo
# (a running "xdotool -") and read the launched stamps' times from $stamps.

# Discards stamps that are still on their way (a launch answered late).
bench_drain() {
  bench_sleep 0.3
  while read -r -t 0.05 -u "$stamps" _; do :; done
}

# bench_press VARIANT KEY: one measured press of KEY (main or keypad); appends
# the latency in ms to $WORK/VARIANT-KEY, or a line to its .missed file.
bench_press() {
  local t0 t1
  t0=$EPOCHREALTIME
  echo "key --delay 0 ${BENCH_COMBO[$2]}" >&"$xdo"
  if read -r -t 3 -u "$stamps" t1; then
    t0=$((10#${t0/./}))
    echo "$(((t1 - t0) / 1000)).$(printf '%03d' $(((t1 - t0) % 1000)))" >>"$WORK/$1-$2"
  else
    echo "missed" >>"$WORK/$1-$2.missed"
    bench_drain
  fi
  bench_sleep 0.1
}

# bench_latency_table A B TITLE: the hotkey latencies in $WORK/<variant>-<key>
# (missed presses in <...>.missed) of variants A and B for both combinations,
# then the ratio of their medians, A / B, under TITLE.
bench_latency_table() {
  local a=$1 b=$2 title=$3 key variant m p10 p90 n missed
  local -A med
  echo "hotkey to launch, ms from the key press to the launched program's time stamp"
  printf '%-8s %-26s %8s %8s %8s %6s %7s\n' key variant median p10 p90 n missed
  for key in main keypad; do
    for variant in "$a" "$b"; do
      read -r m p10 p90 n < <(bench_stats <"$WORK/$variant-$key")
      missed=0
      [ -f "$WORK/$variant-$key.missed" ] && missed=$(wc -l <"$WORK/$variant-$key.missed")
      med[$variant-$key]=$m
      printf '%-8s %-26s %8.2f %8.2f %8.2f %6d %7d\n' "$key" "$variant ${BENCH_COMBO[$key]}" "$m" "$p10" "$p90" \
        "$n" "$missed"
    done
  done
  echo
  echo "$title"
  for key in main keypad; do
    printf '%-8s %s\n' "$key" "$(bench_ratio "${med[$a-$key]}" "${med[$b-$key]}")"
  done
}

# Sleeps without starting a process (read on a pipe nobody writes to).
exec {BENCH_SLEEP_FD}<> <(:)
bench_sleep() {
  read -r -t "$1" -u "$BENCH_SLEEP_FD" _ || true
}

# The wall clock in microseconds, without starting a process.
bench_now_us() {
  local t=$EPOCHREALTIME
  echo $((10#${t/./}))
}

# bench_stats < numbers: "median p10 p90 n" of the numbers on standard input.
bench_stats() {
  sort -g | awk '{ v[NR] = $1 }
    function q(p,  i) { i = 1 + (NR - 1) * p; return v[int(i)] + (i - int(i)) * (v[int(i) + 1] - v[int(i)]) }
    END { if (NR == 0) { print "nan nan nan 0"; exit } printf "%.3f %.3f %.3f %d\n", q(0.5), q(0.1), q(0.9), NR }'
}

# bench_ratio A B: A / B with two decimals.
bench_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "nan"; else printf "%.2f\n", a / b }'
}

# bench_wait_gone PID: waits (at most 5 s) until the process has ended.
bench_wait_gone() {
  local i
  for i in $(seq 1 500); do
    kill -0 "$1" 2>/dev/null || return 0
    bench_sleep 0.01
  done
  kill -9 "$1" 2>/dev/null
}
