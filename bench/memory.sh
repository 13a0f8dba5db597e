#!/usr/bin/env bash
# Memory while waiting: the resident set of Pellora after its window has been
# hidden for SECONDS, and its peak, beside bare --no-gl-integration (its window
# shown), CopyQ (its server, no window shown) and KeePassXC (its main window),
# all four on one X server at the same time.
#
#   bench/memory.sh [SECONDS] [RUNS]   (default 60 s, 3 runs)
#
# Pellora has all 18 keys bound and shows their icons; once it has logged
# "key icons shown", Ctrl+Alt+0 hides its window (bench/tools/keytime, which
# waits for the unmap). After SECONDS each program's VmRSS (now) and VmHWM
# (peak) are read from /proc/PID/status. CopyQ and KeePassXC get a home
# folder of their own in the run's temporary folder.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seconds=${1:-60}
runs=${2:-3}

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
# shellcheck disable=SC2086
bench_config "$app/config" "$app/stamp" $BENCH_ALL_KEYS
bare=$WORK/bare
mkdir -p "$bare"
cp "$TOOLS/bare" "$bare/"
variants=(pellora bare-nogl copyq keepassxc)

# status PID FIELD: the field of /proc/PID/status in kB.
status() {
  awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"
}

for ((r = 0; r < runs; r++)); do
  home=$WORK/home.$r
  mkdir -p "$home"
  declare -A pid=()
  "$app/Pellora" >"$WORK/pellora.log.$r" 2>&1 </dev/null &
  pid[pellora]=$!
  "$bare/bare" --no-gl-integration >>"$WORK/bare.log" 2>&1 </dev/null &
  pid[bare-nogl]=$!
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    copyq >>"$WORK/copyq.log" 2>&1 </dev/null &
  pid[copyq]=$!
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    keepassxc >>"$WORK/keepassxc.log" 2>&1 </dev/null &
  pid[keepassxc]=$!
  for v in "${variants[@]}"; do bench_track "${pid[$v]}"; done
  for i in $(seq 1 400); do
    grep -q "key icons shown:" "$WORK/pellora.log.$r" && break
    bench_sleep 0.05
  done
  bench_sleep 0.5
  "$TOOLS/keytime" toggle ctrl+alt+0 0 100 "${pid[pellora]}"
  bench_sleep "$seconds"
  for v in "${variants[@]}"; do
    echo "$(status "${pid[$v]}" VmRSS) $(status "${pid[$v]}" VmHWM)" >>"$WORK/$v.runs"
  done
  for v in "${variants[@]}"; do kill "${pid[$v]}" 2>/dev/null || true; done
  for v in "${variants[@]}"; do wait "${pid[$v]}" 2>/dev/null || true; done
  bench_sleep 0.5
done

echo "memory, MB: resident set after ${seconds} s (Pellora's window hidden) and peak resident set; $runs runs"
printf '%-10s %10s %8s %5s\n' variant rss_MB peak_MB n
declare -A rss peak
for v in "${variants[@]}"; do
  read -r r _ _ n < <(cut -d' ' -f1 "$WORK/$v.runs" | bench_stats)
  read -r p _ _ _ < <(cut -d' ' -f2 "$WORK/$v.runs" | bench_stats)
  rss[$v]=$r
  peak[$v]=$p
  printf '%-10s %10.1f %8.1f %5d\n' "$v" "$(awk -v k="$r" 'BEGIN { print k / 1024 }')" \
    "$(awk -v k="$p" 'BEGIN { print k / 1024 }')" "$n"
done
echo
echo "ratios of medians, Pellora / bare-nogl"
echo "RSS while hidden (goal <= 1.15): $(bench_ratio "${rss[pellora]}" "${rss[bare-nogl]}")"
echo "peak RSS         (goal <= 1.35): $(bench_ratio "${peak[pellora]}" "${peak[bare-nogl]}")"
echo "Pellora / CopyQ: RSS $(bench_ratio "${rss[pellora]}" "${rss[copyq]}"), Pellora / KeePassXC: RSS $(bench_ratio "${rss[pellora]}" "${rss[keepassxc]}")"
