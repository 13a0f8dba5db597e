#!/usr/bin/env bash
# The scale of the work: how often Pellora opens its configuration file for
# reading (the store parses the file when it reads it, and reads it only when
# it changed on disk since the store last saw it) and how often it writes it
# (the store replaces the file by renaming a new one over it, and skips the
# write when the bytes would not change), at start-up and per launch.
#
#   bench/configio.sh [PRESSES]    (default 10 launches, main and keypad key 5 in turn)
#
# Fails (exit status 1) when a start-up with the file as the program left it
# reads it more than once or writes it, or when a launch reads or writes it.
#
# Pellora runs under strace -f -ttt -e trace=openat,rename,renameat,renameat2,linkat,
# with all eighteen keys bound. Start-up is everything up to the first hotkey
# press (the window drawn, then 2 s); a launch is everything from its press to
# the next press (the launched program's time stamp arrives, then 300 ms).
# Start-up is counted twice: once with the configuration file as the program
# left it, once with no file at all (the first start).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
presses=${1:-10}

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
config=$app/config
mkfifo "$app/stamp.log"
exec {stamps}<>"$app/stamp.log"
coproc XDO { exec xdotool - 2>>"$WORK/xdotool.log"; }
bench_track "$XDO_PID"
xdo=${XDO[1]}

# traced RUN_NAME [PRESSES]: runs Pellora under strace until it has drawn its
# window, presses the hotkeys, ends it. The trace goes to $WORK/RUN_NAME.trace
# and the press times (seconds since the epoch) to $WORK/RUN_NAME.presses.
traced() {
  local name=$1 n=${2:-0} out=$WORK/$1.paint i owner t0
  : >"$WORK/$name.presses"
  "$TOOLS/firstpaint" -l -1 -t 60000 -- strace -f -ttt -qq -e trace=openat,rename,renameat,renameat2,linkat \
    -o "$WORK/$name.trace" "$app/Pellora" >"$out" 2>>"$WORK/$name.log" </dev/null &
  local watcher=$!
  bench_track "$watcher"
  for i in $(seq 1 600); do
    [ -s "$out" ] && break
    bench_sleep 0.1
  done
  [ -s "$out" ] || { echo "bench: Pellora drew no window" >&2; exit 1; }
  owner=$(cut -d' ' -f3 "$out")
  bench_sleep 2
  for ((i = 0; i < n; i++)); do
    t0=$EPOCHREALTIME
    echo "$t0" >>"$WORK/$name.presses"
    if ((i % 2 == 0)); then
      echo "key --delay 0 ctrl+alt+5" >&"$xdo"
    else
      echo "key --delay 0 ctrl+alt+KP_5" >&"$xdo"
    fi
    read -r -t 10 -u "$stamps" _ || { echo "bench: press $i launched nothing" >&2; exit 1; }
    bench_sleep 0.3
  done
  echo "$EPOCHREALTIME" >>"$WORK/$name.presses"
  kill "$owner"
  wait "$watcher" || true
}

# count TRACE FROM TO: "reads writes" of the configuration file between the
# two times (seconds since the epoch; empty for no bound).
count() {
  awk -v cfg="$config" -v from="${2:-0}" -v to="${3:-1e12}" '
    $2 < from || $2 >= to { next }
    /openat\(/ && index($0, "\"" cfg "\"") && /= [0-9]+$/ {
      if (/O_RDONLY/) reads++; else writes++
    }
    # A new file is renamed over the old one, or, where there is none, an
    # unnamed one is linked in as it.
    /rename|linkat/ && /= 0$/ { split($0, quoted, "\""); if (quoted[4] == cfg) writes++ }
    END { printf "%d %d\n", reads, writes }' "$1"
}

# The first start: no file.
traced fresh 0
read -r fresh_reads fresh_writes < <(count "$WORK/fresh.trace")

# The keys bound; a start without tracing lets the program settle the file.
# shellcheck disable=SC2086
bench_config "$config" "$app/stamp" $BENCH_ALL_KEYS
traced settle 0
cp "$config" "$WORK/config.before"
before_mtime=$(stat -c %Y.%y "$config")

traced measured "$presses"
mapfile -t at <"$WORK/measured.presses"
read -r start_reads start_writes < <(count "$WORK/measured.trace" "" "${at[0]}")
: >"$WORK/launches"
for ((i = 0; i < presses; i++)); do
  count "$WORK/measured.trace" "${at[$i]}" "${at[$((i + 1))]}" >>"$WORK/launches"
done

echo "configuration file $(basename "$config"): $(wc -c <"$config") bytes, all 18 keys bound"
printf '%-34s %8s %8s\n' phase reads writes
printf '%-34s %8d %8d\n' "start-up, no file (first start)" "$fresh_reads" "$fresh_writes"
printf '%-34s %8d %8d\n' "start-up" "$start_reads" "$start_writes"
read -r rmin rmax wmin wmax < <(awk 'NR == 1 { r0 = r1 = $1; w0 = w1 = $2 }
  { if ($1 < r0) r0 = $1; if ($1 > r1) r1 = $1; if ($2 < w0) w0 = $2; if ($2 > w1) w1 = $2 }
  END { print r0, r1, w0, w1 }' "$WORK/launches")
printf '%-34s %8s %8s\n' "per launch ($presses launches, min-max)" "$rmin-$rmax" "$wmin-$wmax"
failed=0
if cmp -s "$WORK/config.before" "$config" && [ "$(stat -c %Y.%y "$config")" = "$before_mtime" ]; then
  echo "the file is byte for byte and time stamp for time stamp the same after the start and the launches"
else
  echo "the file changed during the start and the launches"
  failed=1
fi
# One parse at start-up, none per launch.
if ((start_reads > 1 || start_writes > 0)); then
  echo "bench: start-up read the file $start_reads times and wrote it $start_writes times (goal: 1 and 0)" >&2
  failed=1
fi
if ((rmax > 0 || wmax > 0)); then
  echo "bench: a launch read the file up to $rmax times and wrote it up to $wmax times (goal: 0)" >&2
  failed=1
fi
exit $failed
