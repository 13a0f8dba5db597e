#!/usr/bin/env bash
# Start-up time and peak memory: Pellora against bench/bare, a plain Qt widgets
# program showing the same window, taking turns in one run.
#
#   bench/startup.sh [RUNS]      (default 20 runs of each variant)
#
# Each run starts the program through bench/tools/firstpaint, which reports when
# its first window was mapped and when its first pixels reached the X server
# (DAMAGE extension), under /usr/bin/time -f %M for the peak resident set.
# The program is ended (SIGTERM) one second after its first paint.
# Both programs run once with the environment a user has and once with
# QT_XCB_GL_INTEGRATION=none, which keeps Qt from loading its OpenGL (GLX)
# integration at start-up.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
runs=${1:-20}

bench_build
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
# shellcheck disable=SC2086
bench_config "$app/config" "$app/stamp" $BENCH_ALL_KEYS
bare=$WORK/bare
mkdir -p "$bare"
cp "$TOOLS/bare" "$bare/"

variants=(bare pellora bare-nogl pellora-nogl)
declare -A program=([bare]=$bare/bare [pellora]=$app/Pellora [bare-nogl]=$bare/bare [pellora-nogl]=$app/Pellora)

# run VARIANT: prints "map_ms paint_ms pid peak_rss_kb".
run() {
  local variant=$1 times rss
  local -a env=()
  [[ $variant == *-nogl ]] && env=(QT_XCB_GL_INTEGRATION=none)
  times=$(env "${env[@]}" "$TOOLS/firstpaint" -l 1000 -- \
            /usr/bin/time -f %M -o "$WORK/rss" "${program[$variant]}" 2>>"$WORK/$variant.log" </dev/null)
  rss=$(tail -n 1 "$WORK/rss")
  echo "$times $rss"
}

# One unmeasured run of each warms the file cache and lets Pellora settle its
# configuration file.
for v in "${variants[@]}"; do
  run "$v" >/dev/null
done
cp "$app/config" "$WORK/config.before"

for ((i = 0; i < runs; i++)); do
  # Rotate the order so that no variant always follows the same one.
  for ((j = 0; j < ${#variants[@]}; j++)); do
    v=${variants[$(((i + j) % ${#variants[@]}))]}
    run "$v" >>"$WORK/$v.runs"
  done
done

cmp -s "$WORK/config.before" "$app/config" || echo "note: Pellora's configuration changed during the runs"

printf '%-13s %6s %9s %9s %9s %9s %8s\n' variant runs map_ms paint_ms p10 p90 rss_MB
declare -A paint rss
for v in "${variants[@]}"; do
  read -r mapm _ _ n < <(cut -d' ' -f1 "$WORK/$v.runs" | bench_stats)
  read -r paintm p10 p90 _ < <(cut -d' ' -f2 "$WORK/$v.runs" | bench_stats)
  read -r rssm _ _ _ < <(cut -d' ' -f4 "$WORK/$v.runs" | bench_stats)
  paint[$v]=$paintm
  rss[$v]=$rssm
  printf '%-13s %6d %9.1f %9.1f %9.1f %9.1f %8.1f\n' "$v" "$n" "$mapm" "$paintm" "$p10" "$p90" \
    "$(awk -v k="$rssm" 'BEGIN { print k / 1024 }')"
done
echo
echo "ratios of medians, Pellora / bare (goal: start-up <= 1.50, peak RSS <= 1.25)"
printf 'same environment:        start-up %s  peak RSS %s\n' \
  "$(bench_ratio "${paint[pellora]}" "${paint[bare]}")" "$(bench_ratio "${rss[pellora]}" "${rss[bare]}")"
printf 'QT_XCB_GL_INTEGRATION=none for both: start-up %s  peak RSS %s\n' \
  "$(bench_ratio "${paint[pellora-nogl]}" "${paint[bare-nogl]}")" \
  "$(bench_ratio "${rss[pellora-nogl]}" "${rss[bare-nogl]}")"
