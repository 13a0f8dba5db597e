#!/usr/bin/env bash
# The window on a hotkey: with Pellora's window hidden, Ctrl+Alt+0 until its
# first frame reaches the X server, and Ctrl+Alt+0 again until it is unmapped;
# against sxhkd's hotkey to launch, measured the same way in the same run.
#
#   bench/toggle.sh [ROUNDS] [BLOCK] [GAP_MS]   (default 40 rounds, in blocks of
#                                               10, 150 ms between the presses)
#
# bench/tools/keytime presses the combination through XTEST and watches the
# X server: "show" ends at the first DamageNotify on Pellora's window after
# its MapNotify (what firstpaint calls "paint"), "hide" at its UnmapNotify.
# sxhkd's figure is keytime's press-to-stamp time of Ctrl+Alt+5 launching
# bench/tools/stamp. The two take turns in blocks (a daemon is started, does
# BLOCK rounds, is stopped), the order alternating from block to block.
# Pellora has all 18 keys bound, their icons shown, before its first block.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
rounds=${1:-40}
block=${2:-10}
# A long gap shows the first show after a long hide.
gap=${3:-150}

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
stamp=$app/stamp
# shellcheck disable=SC2086
bench_config "$app/config" "$stamp" $BENCH_ALL_KEYS
mkfifo "$stamp.log"
exec {stamps}<>"$stamp.log"
printf 'ctrl + alt + 5\n\t%s\n' "$stamp" >"$WORK/sxhkdrc"

daemon_pid=
start() {
  case $1 in
    pellora)
      "$app/Pellora" >"$WORK/pellora.log.$b" 2>&1 </dev/null &
      daemon_pid=$!
      # Its window drawn and its icons shown.
      local i
      for i in $(seq 1 200); do
        grep -q "key icons shown:" "$WORK/pellora.log.$b" 2>/dev/null && break
        bench_sleep 0.05
      done
      bench_sleep 0.5 ;;
    sxhkd)
      SHELL=/bin/sh sxhkd -c "$WORK/sxhkdrc" >>"$WORK/sxhkd.log" 2>&1 </dev/null &
      daemon_pid=$!
      bench_sleep 0.5 ;;
  esac
  bench_track "$daemon_pid"
}

stop() {
  kill "$daemon_pid"
  wait "$daemon_pid" 2>/dev/null || true
  bench_sleep 0.3
}

blocks=$(((rounds + block - 1) / block))
for ((b = 0; b < blocks; b++)); do
  if ((b % 2 == 0)); then order=(pellora sxhkd); else order=(sxhkd pellora); fi
  for daemon in "${order[@]}"; do
    start "$daemon"
    case $daemon in
      pellora) "$TOOLS/keytime" toggle ctrl+alt+0 "$block" "$gap" "$daemon_pid" >>"$WORK/pellora.runs" ;;
      sxhkd) "$TOOLS/keytime" launch "$stamp.log" ctrl+alt+5 "$block" 100 >>"$WORK/sxhkd.runs" ;;
    esac
    stop
  done
done

echo "the window on a hotkey, ms from the press (Pellora: show = first frame at the X server, hide = unmapped;"
echo "sxhkd: Ctrl+Alt+5 to the launched program's time stamp)"
printf '%-14s %8s %8s %8s %5s\n' what median p10 p90 n
read -r show p10 p90 n < <(cut -d' ' -f1 "$WORK/pellora.runs" | bench_stats)
printf '%-14s %8.2f %8.2f %8.2f %5d\n' "Pellora show" "$show" "$p10" "$p90" "$n"
read -r hide p10 p90 n < <(cut -d' ' -f2 "$WORK/pellora.runs" | bench_stats)
printf '%-14s %8.2f %8.2f %8.2f %5d\n' "Pellora hide" "$hide" "$p10" "$p90" "$n"
read -r launch p10 p90 n < <(grep -v missed "$WORK/sxhkd.runs" | bench_stats)
printf '%-14s %8.2f %8.2f %8.2f %5d (missed: %d)\n' "sxhkd launch" "$launch" "$p10" "$p90" "$n" \
  "$(grep -c missed "$WORK/sxhkd.runs" || true)"
echo
echo "ratios of medians"
echo "show / sxhkd launch (goal <= 1.00): $(bench_ratio "$show" "$launch")"
echo "hide / sxhkd launch:                $(bench_ratio "$hide" "$launch")"
