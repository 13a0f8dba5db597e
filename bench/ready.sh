#!/usr/bin/env bash
# Time to a working hotkey: from exec until Ctrl+Alt+5 first launches its
# target, Pellora against sxhkd, beside the first paint of a bare Qt window
# (bare --no-gl-integration); the three take turns in one run.
#
#   bench/ready.sh [RUNS]      (default 20 runs of each)
#
# bench/tools/keytime starts the program and presses Ctrl+Alt+5 through XTEST
# every PERIOD ms (default 5, BENCH_PERIOD) from just before the exec until
# bench/tools/stamp, bound to main key 5, writes its time to a FIFO; the
# figure is that time stamp minus the moment of the exec. Pellora has all 18
# keys bound (so it looks up 18 icons, as a user's full set does); sxhkd binds
# the one combination. bare's figure is firstpaint's "paint": its first frame
# reaching the X server.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
runs=${1:-20}
period=${BENCH_PERIOD:-5}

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
bare=$WORK/bare
mkdir -p "$bare"
cp "$TOOLS/bare" "$bare/"

variants=(pellora sxhkd bare-nogl)

# run VARIANT: prints the ms from exec to a working hotkey (to the first
# paint for bare-nogl), or "failed" (the reason is in the variant's log).
run() {
  local out status=0
  case $1 in
    pellora)
      out=$("$TOOLS/keytime" ready "$stamp.log" ctrl+alt+5 "$period" 20000 -- "$app/Pellora" \
              2>>"$WORK/pellora.log" </dev/null) || status=$? ;;
    # sxhkd runs each command through $SHELL -c: Debian's /bin/sh (dash).
    sxhkd)
      out=$(SHELL=/bin/sh "$TOOLS/keytime" ready "$stamp.log" ctrl+alt+5 "$period" 20000 -- \
              sxhkd -c "$WORK/sxhkdrc" 2>>"$WORK/sxhkd.log" </dev/null) || status=$? ;;
    bare-nogl)
      out=$("$TOOLS/firstpaint" -l 100 -- "$bare/bare" --no-gl-integration 2>>"$WORK/bare.log" </dev/null) \
        || status=$?
      out=$(echo "$out" | cut -d' ' -f2) ;;
  esac
  if ((status != 0)); then
    echo failed
  else
    echo "$out" | cut -d' ' -f1
  fi
  # The X server lets the grabs go once it has seen the connection close.
  bench_sleep 0.3
}

for v in "${variants[@]}"; do
  run "$v" >/dev/null
done

for ((i = 0; i < runs; i++)); do
  for ((j = 0; j < ${#variants[@]}; j++)); do
    v=${variants[$(((i + j) % ${#variants[@]}))]}
    run "$v" >>"$WORK/$v.runs"
  done
done

echo "time to a working hotkey, ms from exec (bare-nogl: to its first paint); ${period} ms between presses"
printf '%-10s %8s %8s %8s %5s %7s\n' variant median p10 p90 n failed
declare -A med
for v in "${variants[@]}"; do
  read -r m p10 p90 n < <(grep -v failed "$WORK/$v.runs" | bench_stats)
  med[$v]=$m
  printf '%-10s %8.1f %8.1f %8.1f %5d %7d\n' "$v" "$m" "$p10" "$p90" "$n" "$(grep -c failed "$WORK/$v.runs" || true)"
done
echo
echo "ratios of medians"
echo "Pellora / bare-nogl first paint (goal <= 1.00): $(bench_ratio "${med[pellora]}" "${med[bare-nogl]}")"
echo "Pellora / sxhkd                 (goal <= 2.00): $(bench_ratio "${med[pellora]}" "${med[sxhkd]}")"
