#!/usr/bin/env bash
# Start-up work counted in instructions, which, unlike times, do not depend on
# the machine's load: Pellora (all 18 keys bound) against bare as Pellora runs
# (bare --no-gl-integration), each under valgrind's callgrind, started through
# bench/tools/firstpaint and ended four seconds after its first paint: under
# valgrind a program runs some ten times slower, and a shorter wait ends it
# in the middle of a later paint, at a different point each run. The count is
# the whole start-up's work: first paint, the paints after it and the icons.
#
#   bench/instructions.sh [RUNS]     (default 1 run of each; ~1 min a run)
#
# Prints the instructions of each program (median of the runs) and the ratio.
# The callgrind files stay in the work folder with BENCH_KEEP=1, for
# callgrind_annotate --inclusive=yes FILE.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
runs=${1:-1}

bench_build
# shellcheck source=../scripts/packages.sh
. "$REPO/scripts/packages.sh"
# shellcheck disable=SC2086
"$REPO/scripts/deps.sh" $PROFILE_PACKAGES >/dev/null
bench_xvfb

app=$(bench_app_dir pellora)
cp "$TOOLS/stamp" "$app/"
# shellcheck disable=SC2086
bench_config "$app/config" "$app/stamp" $BENCH_ALL_KEYS
bare=$WORK/bare
mkdir -p "$bare"
cp "$TOOLS/bare" "$bare/"

variants=(bare-nogl pellora)
declare -A command=([bare-nogl]="$bare/bare --no-gl-integration" [pellora]=$app/Pellora)

# count VARIANT RUN: prints the instructions of the program's own process.
count() {
  local variant=$1 out=$WORK/callgrind.$1.$2 pid
  # Only the program itself: a helper it forks (D-Bus's autolaunch when there
  # is no session bus) writes a file of its own. The window's owner is the
  # process valgrind runs the program in.
  # shellcheck disable=SC2086
  pid=$("$TOOLS/firstpaint" -l 4000 -t 120000 -m "key icons shown:" -- \
    valgrind --tool=callgrind --callgrind-out-file="$out.%p" ${command[$variant]} \
    2>>"$WORK/$variant.log" </dev/null | cut -d' ' -f3)
  awk '/^summary:/ { print $2 }' "$out.$pid"
}

# The first start writes Pellora's configuration and warms the file cache.
count pellora 0 >/dev/null
for ((i = 1; i <= runs; i++)); do
  for v in "${variants[@]}"; do
    count "$v" "$i" >>"$WORK/$v.ir"
  done
done

declare -A ir
for v in "${variants[@]}"; do
  read -r ir[$v] _ _ _ < <(bench_stats <"$WORK/$v.ir")
  printf '%-10s %14.0f instructions\n' "$v" "${ir[$v]}"
done
echo "ratio Pellora / bare-nogl: $(bench_ratio "${ir[pellora]}" "${ir[bare-nogl]}")"
