#!/usr/bin/env bash
# Start-up time and peak memory: Pellora against bench/bare, a plain Qt widgets
# program showing the same window, taking turns in one run.
#
#   bench/startup.sh [RUNS]      (default 20 runs of each variant)
#
# Each run starts the program through bench/tools/firstpaint, which reports when
# its first window was mapped and when its first pixels reached the X server
# (DAMAGE extension), and when Pellora logged that its keys show their
# targets' icons ("key icons shown: N", written after the first paint), under
# /usr/bin/time -f %M for the peak resident set. The program is ended
# (SIGTERM) one second after its first paint (and no sooner than 200 ms after
# the icons).
# The reference is bare as Pellora runs: without Qt's OpenGL (GLX)
# integration, which Pellora never loads (bare --no-gl-integration). Bare as
# users start it, with the integration, is measured beside it.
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

variants=(bare-nogl pellora bare)
declare -A command=([bare-nogl]="$bare/bare --no-gl-integration" [pellora]=$app/Pellora [bare]=$bare/bare)

# run VARIANT: prints "map_ms paint_ms pid icons_ms peak_rss_kb" (icons_ms is
# -1 when the program never said its icons were shown).
run() {
  local variant=$1 times rss
  # shellcheck disable=SC2086
  times=$("$TOOLS/firstpaint" -l 1000 -m "key icons shown:" -- \
            /usr/bin/time -f %M -o "$WORK/rss" ${command[$variant]} 2>>"$WORK/$variant.log" </dev/null)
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

printf '%-10s %5s %8s %9s %7s %7s %10s %8s\n' variant runs map_ms paint_ms p10 p90 icons_ms rss_MB
declare -A paint rss
for v in "${variants[@]}"; do
  read -r mapm _ _ n < <(cut -d' ' -f1 "$WORK/$v.runs" | bench_stats)
  read -r paintm p10 p90 _ < <(cut -d' ' -f2 "$WORK/$v.runs" | bench_stats)
  # Runs without the line count as n/a; a median only when every run had it.
  icons=n/a
  if ! cut -d' ' -f4 "$WORK/$v.runs" | grep -q -- '^-'; then
    read -r iconsm _ _ _ < <(cut -d' ' -f4 "$WORK/$v.runs" | bench_stats)
    icons=$(printf '%.1f' "$iconsm")
  fi
  read -r rssm _ _ _ < <(cut -d' ' -f5 "$WORK/$v.runs" | bench_stats)
  paint[$v]=$paintm
  rss[$v]=$rssm
  printf '%-10s %5d %8.1f %9.1f %7.1f %7.1f %10s %8.1f\n' "$v" "$n" "$mapm" "$paintm" "$p10" "$p90" "$icons" \
    "$(awk -v k="$rssm" 'BEGIN { print k / 1024 }')"
done
echo "(bare-nogl: bare --no-gl-integration, as Pellora runs; bare: as users start it, with the OpenGL"
echo " integration; icons_ms: Pellora's \"key icons shown\" line, n/a when a run had none)"
echo
echo "ratios of medians, Pellora / bare"
printf 'without OpenGL integration (goal: first paint <= 1.20, peak RSS <= 1.15): first paint %s  peak RSS %s\n' \
  "$(bench_ratio "${paint[pellora]}" "${paint[bare-nogl]}")" "$(bench_ratio "${rss[pellora]}" "${rss[bare-nogl]}")"
printf 'as users start them:                                                    first paint %s  peak RSS %s\n' \
  "$(bench_ratio "${paint[pellora]}" "${paint[bare]}")" "$(bench_ratio "${rss[pellora]}" "${rss[bare]}")"
