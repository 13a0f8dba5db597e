#!/usr/bin/env bash
# Idle: the CPU time that Pellora, with all eighteen keys bound, uses while
# nothing happens, beside bench/bare and sxhkd holding eighteen bindings, over
# the same idle period in one run.
#
#   bench/idle.sh [SECONDS]     (default 60; goal for Pellora: < 20 ms in total)
#
# Each program is started on the same private Xvfb; after its window is drawn
# (bench/tools/firstpaint) and 5 more seconds for start-up to settle, its
# utime + stime (/proc/PID/stat, in clock ticks), the run time of all its
# threads (/proc/PID/task/*/schedstat, in nanoseconds) and its threads' context
# switches (/proc/PID/task/*/status: each wake-up is one) are read, and read
# again after SECONDS of idling.
# "pellora-taken" is a second Pellora, started after the first with the same
# bindings: every one of its hotkeys is held by the first, so it asks for all
# of them again and again (backing off to one look every 8 s) until they are
# let go. The goal holds for it too.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seconds=${1:-60}
settle=5

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
# shellcheck disable=SC2086
bench_config "$app/config" "$app/stamp" $BENCH_ALL_KEYS
taken=$(bench_app_dir pellora-taken)
cp "$app/stamp" "$app/config" "$taken/"
mkdir -p "$WORK/bare"
cp "$TOOLS/bare" "$WORK/bare/"
# Other combinations than Pellora's, which holds Ctrl+Alt with the digits.
cat >"$WORK/sxhkdrc" <<EOF
super + {1-9}
	$app/stamp
super + ctrl + {1-9}
	$app/stamp
EOF

declare -A pid

# start_windowed NAME COMMAND...: starts it, waits for its first paint and
# sets pid[NAME] to its process id.
start_windowed() {
  local name=$1 out=$WORK/$1.paint i
  shift
  "$TOOLS/firstpaint" -l -1 -- "$@" >"$out" 2>>"$WORK/$name.log" </dev/null &
  bench_track $!
  for i in $(seq 1 300); do
    [ -s "$out" ] && break
    bench_sleep 0.1
  done
  [ -s "$out" ] || { echo "bench: $name drew no window" >&2; exit 1; }
  pid[$name]=$(cut -d' ' -f3 "$out")
}

# usage PID: "cpu_ms_from_stat cpu_ms_from_schedstat context_switches threads".
usage() {
  local pid=$1 stat ticks ns=0 switches=0 task t a b
  stat=$(<"/proc/$pid/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  # Fields 14 and 15 of the line; the array starts at field 3.
  ticks=$((fields[11] + fields[12]))
  for task in /proc/"$pid"/task/*; do
    read -r t _ <"$task/schedstat"
    ns=$((ns + t))
    a=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$task/status")
    b=$(awk '/^nonvoluntary_ctxt_switches/ { print $2 }' "$task/status")
    switches=$((switches + a + b))
  done
  echo "$((ticks * 1000 / $(getconf CLK_TCK))) $((ns / 1000)) $switches $(ls /proc/"$pid"/task | wc -l)"
}

start_windowed pellora "$app/Pellora"
start_windowed pellora-taken "$taken/Pellora"
start_windowed bare "$WORK/bare/bare"
SHELL=/bin/sh sxhkd -c "$WORK/sxhkdrc" >>"$WORK/sxhkd.log" 2>&1 </dev/null &
pid[sxhkd]=$!
bench_track "${pid[sxhkd]}"

bench_sleep "$settle"
declare -A before after
for p in pellora pellora-taken bare sxhkd; do before[$p]=$(usage "${pid[$p]}"); done
bench_sleep "$seconds"
for p in pellora pellora-taken bare sxhkd; do after[$p]=$(usage "${pid[$p]}"); done

echo "idle for $seconds s after start-up (goal for Pellora: < 20 ms of CPU time)"
printf '%-14s %12s %16s %16s %8s\n' program stat_cpu_ms schedstat_cpu_ms context_switches threads
for p in pellora pellora-taken bare sxhkd; do
  read -r s0 n0 c0 _ <<<"${before[$p]}"
  read -r s1 n1 c1 threads <<<"${after[$p]}"
  printf '%-14s %12d %16.3f %16d %8d\n' "$p" $((s1 - s0)) "$(awk -v u=$((n1 - n0)) 'BEGIN { print u / 1000 }')" \
    $((c1 - c0)) "$threads"
done
kill "${pid[pellora]}" "${pid[pellora-taken]}" "${pid[bare]}" "${pid[sxhkd]}"
