#!/usr/bin/env bash
# Puts small faults into a copy of the program, one at a time, and tells which
# of them no test notices. Run by hand, not by the test suite.
#
#   scripts/mutants.sh [--keep-going] [--no-baseline] [--tests-from REV] [PATCH...]
#
# Each fault is a patch file (default: every tests/mutants/*.patch) whose
# header, above the diff, names the user's path it breaks and the tests that
# must notice:
#
#   Path: a click on a key launches its target
#   Tests: tst_interpreter_prompt tst_e2e:keyHotkeysAndClicksLaunchTheirTargets
#
# A test is a ctest name, or a ctest name and some of its test functions after
# a colon (comma-separated): only those functions run.
#
# The copy lives in build-mutants/ (tree/ and build/): the working tree's
# files, tracked and new ones, are copied there, built once, and after that
# only what a fault changes is built again. For each patch: apply, build, run
# its tests, take the patch back out. A fault is caught when a named test
# fails, survives when they all pass. Without --keep-going the tests of one
# fault stop at the first one that fails. Before any fault, every named test
# runs once on the unchanged copy and must pass (--no-baseline skips that):
# a test that fails anyway would make every fault look caught.
#
# --tests-from REV puts the tests/ folder of an older revision into the copy
# (the program stays the working tree's) and runs each named test whole: it
# shows which faults the tests of that revision let through.
#
# Prints one line per fault and ends with the survivors; the exit status is
# the number of survivors (and 100 or more for a patch that does not apply or
# build). MUTANTS_JOBS sets the build's jobs (default 2).
#
#   scripts/mutants.sh --generate [--seed N] [--sample K] [--only REGEX] [--list] [--no-baseline]
#                                 [--no-map] [--resume]
#
# Makes the faults by machine instead (scripts/mutants-generate.py, libclang:
# conditions negated, calls and connects removed, bool returns inverted, && and
# || swapped, comparison boundaries moved) over src/app, keys, store, system
# and hotkeys as the Linux build compiles them. --list prints their counts by
# folder and kind and builds nothing. Otherwise each fault (all, or K of them
# drawn with seed N, default 1) goes into the copy in turn.
#
# First a coverage map (scripts/mutants-coverage.py): the tree built once more
# with gcov's counters (build-mutants/coverage/build), every test of the Linux
# suite run alone, and for each the lines of src/ it ran, its programs and
# its time. It is kept in build-mutants/coverage/map-KEY.json, KEY naming the
# last commit of the program and its tests and a hash of their files: made
# again only when they change (half an hour or more on two cores). With it
# printed: how many faults a test reaches, and an estimate of the whole run.
#
# A fault on a line no test runs is a survivor at once, "not reached by any
# test", and is not built. Any other is built (only the programs of the tests
# that run its lines), those tests run one at a time, cheapest first, and
# the first that fails kills it. When they all pass, everything is built and
# the rest of the Linux suite runs (every ctest but windows_*, install_deb_*
# and tst_install, which install the package on the machine) with
# --stop-on-failure: what the map misses costs time, never a verdict. A fault
# that passes all of it survives; one that does not compile is reported and
# skipped. --no-map runs without the map: the tests of the fault's folder
# first, as named in its patch. The baseline is the whole Linux suite.
#
# Results go to build-mutants/generated/results.tsv, one line a fault as it
# is done, with the seconds it took; after each, the figures by folder so far
# (generated, killed, not reached, surviving) and the time the rest would take
# go to figures.txt and are added to progress.txt there. --resume goes on with
# the faults of the run that was stopped, skipping those with a result (its
# seed and sample stand; the options given now for them do not). Survivors
# are listed with file, line, the change, and the function they are in. Hours
# for the whole set: run it in the background (nice), by hand, never in CI.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$repo/build-mutants
tree=$work/tree
# The build lies inside the copy, as build/ lies in the working tree: with
# ccache (CCACHE_BASEDIR above both) the copy's first build reuses the
# objects of the working tree's.
build=$tree/build
jobs=${MUTANTS_JOBS:-2}
keep_going=
baseline=1
tests_from=
generate=
seed=1
sample=0
only=
list=
resume=
no_map=

while [ $# -gt 0 ]; do
  case "$1" in
    --generate) generate=1; shift ;;
    --seed) seed=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --list) list=1; shift ;;
    --resume) resume=1; shift ;;
    --no-map) no_map=1; shift ;;
    --keep-going) keep_going=1; shift ;;
    --no-baseline) baseline=; shift ;;
    --tests-from) tests_from=$2; shift 2 ;;
    -h | --help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"; exit 0 ;;
    *) break ;;
  esac
done
patches=("$@")
if [ -n "$generate" ]; then
  patches=()
elif [ ${#patches[@]} -eq 0 ]; then
  patches=("$repo"/tests/mutants/*.patch)
fi
for p in "${patches[@]}"; do
  [ -f "$p" ] || { echo "mutants: no such patch: $p" >&2; exit 2; }
done

log() { printf '%s\n' "$*" >&2; }

# The working tree's files into the copy; a file is copied only when it
# differs, so the build does again only what changed. The copy is new by the
# clock (no -p): it may replace a newer file of another revision.
sync_tree() {
  mkdir -p "$tree"
  (cd "$repo" && git ls-files -z --cached --others --exclude-standard) |
    while IFS= read -r -d '' f; do
      [ -f "$repo/$f" ] || continue
      if ! cmp -s "$repo/$f" "$tree/$f"; then
        mkdir -p "$tree/$(dirname "$f")"
        cp "$repo/$f" "$tree/$f"
      fi
    done
}

# Builds the programs of the tests named (a test's program has its name; the
# end-to-end test depends on the program itself).
build_tree() {
  local targets=()
  for t in "$@"; do targets+=(--target "${t%%:*}"); done
  nice -n 5 cmake --build "$build" -j"$jobs" "${targets[@]}" >"$work/build.log" 2>&1
}

# Runs one ctest test, or some of its functions, the way ctest would: its
# command, its working folder, its environment, its timeout.
run_test() {
  local name=${1%%:*} functions=
  [ "$1" != "$name" ] && [ -z "$tests_from" ] && functions=${1#*:}
  (cd "$build" && ctest --show-only=json-v1) >"$work/tests.json" || return 2
  python3 - "$work/tests.json" "$name" "$functions" <<'EOF'
import json, os, subprocess, sys
tests = json.load(open(sys.argv[1]))["tests"]
name, functions = sys.argv[2], [f for f in sys.argv[3].split(",") if f]
test = next((t for t in tests if t["name"] == name), None)
if test is None:
    print("mutants: no test named " + name, file=sys.stderr)
    sys.exit(2)
props = {p["name"]: p["value"] for p in test.get("properties", [])}
env = dict(os.environ)
for item in props.get("ENVIRONMENT", []):
    key, _, value = item.partition("=")
    env[key] = value
try:
    done = subprocess.run(test["command"] + functions, cwd=props.get("WORKING_DIRECTORY"), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=float(props.get("TIMEOUT", 1500)))
    output, status = done.stdout, done.returncode
except subprocess.TimeoutExpired as e:
    output, status = e.stdout or b"", 124
sys.stdout.buffer.write(output)
# A function the test does not have is a mistake in the patch, not a catch.
if b"Unknown test function" in output:
    sys.exit(2)
sys.exit(1 if status else 0)
EOF
}

header() { sed -n "s/^$2:[[:space:]]*//p" "$1" | head -n 1; }

mkdir -p "$work"
log "mutants: copying the tree to $tree"
sync_tree
if [ -n "$tests_from" ]; then
  log "mutants: the tests of $tests_from"
  git -C "$repo" rev-parse --verify --quiet "$tests_from^{commit}" >/dev/null ||
    { log "mutants: no revision $tests_from"; exit 2; }
  # The copy's tests/ becomes that revision's (files it lacks go away, except
  # the faults themselves); the next run copies the working tree back.
  rev=$work/tests-of-revision
  rm -rf "$rev" && mkdir -p "$rev"
  git -C "$repo" archive "$tests_from" tests | tar -x -C "$rev" || exit 2
  (cd "$tree" && find tests -type f ! -path 'tests/mutants/*' -print0) |
    while IFS= read -r -d '' f; do [ -f "$rev/$f" ] || rm -f "$tree/$f"; done
  (cd "$rev" && find tests -type f -print0) |
    while IFS= read -r -d '' f; do
      if ! cmp -s "$rev/$f" "$tree/$f"; then
        mkdir -p "$tree/$(dirname "$f")"
        cp "$rev/$f" "$tree/$f"
      fi
    done
fi
if [ ! -f "$build/CMakeCache.txt" ] || [ ! -f "$build/compile_commands.json" ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${launcher[@]}" \
    >"$work/configure.log" 2>&1 || { log "mutants: configure failed, see $work/configure.log"; exit 100; }
fi

if [ -n "$generate" ]; then
  gen=$work/generated
  # shellcheck source=packages.sh
  . "$repo/scripts/packages.sh"
  # shellcheck disable=SC2086
  "$repo/scripts/deps.sh" $MUTANTS_PACKAGES >&2 || exit 100
  generator=(/usr/bin/python3 "$tree/scripts/mutants-generate.py" --build "$build" --seed "$seed" --sample "$sample")
  [ -n "$only" ] && generator+=(--only "$only")
  coverage=(/usr/bin/python3 "$repo/scripts/mutants-coverage.py")
  linux_suite='^(windows_|install_deb_|tst_install$)'
  # libclang reads the files uic and moc make: the program is built (and
  # with it its generated headers) before it is parsed. The tests are built
  # as the faults need them.
  log "mutants: building the unchanged program"
  nice -n 5 cmake --build "$build" -j"$jobs" --target Pellora >"$work/build.log" 2>&1 ||
    { log "mutants: the unchanged copy does not build, see $work/build.log"; exit 100; }
  if [ -n "$list" ]; then
    "${generator[@]}" --list
    exit $?
  fi
  if [ -n "$resume" ] && [ -f "$gen/faults.tsv" ] && [ -f "$gen/results.tsv" ]; then
    # The faults of the run that was stopped, in its order. A fault it left
    # in the copy is gone already: the copy was made equal to the tree.
    mapfile -t generated < <(cut -f1 "$gen/faults.tsv")
    log "mutants: resuming, $(($(wc -l <"$gen/results.tsv") - 1)) of ${#generated[@]} faults done"
    baseline=
  else
    rm -rf "$gen" && mkdir -p "$gen"
    log "mutants: making the faults"
    mapfile -t generated < <("${generator[@]}" --out "$gen/patches") || exit 100
    [ ${#generated[@]} -gt 0 ] || { log "mutants: no faults"; exit 100; }
    for name in "${generated[@]}"; do
      id=$(header "$gen/patches/$name" Id)
      printf '%s\t%s\n' "$name" "${id%%/*}"
    done >"$gen/faults.tsv"
    printf 'id\tfolder\tkind\tresult\tby\tfunction\tseconds\n' >"$gen/results.tsv"
  fi

  # Which tests run which lines, from a build with gcov's counters: a fault
  # on a line no test runs survives without a build, the others run the tests
  # that reach them first. Made once for the sources as they are.
  map=
  if [ -z "$no_map" ]; then
    key=$("${coverage[@]}" key --repo "$repo") || exit 100
    map=$work/coverage/map-$key.json
    if [ ! -f "$map" ]; then
      covbuild=$work/coverage/build
      mkdir -p "$work/coverage"
      # No optimisation: every line is where the counters say. No ccache:
      # it holds no such objects, and the precompiled headers save more.
      # Every program exports gcov's dump and reset for the preloaded
      # writer below.
      gcov_calls="-Wl,-u,__gcov_dump -Wl,-u,__gcov_reset -Wl,--export-dynamic-symbol=__gcov_dump"
      gcov_calls+=" -Wl,--export-dynamic-symbol=__gcov_reset"
      cmake -S "$repo" -B "$covbuild" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O0 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS=--coverage "-DCMAKE_EXE_LINKER_FLAGS=--coverage $gcov_calls" \
        -DCMAKE_SHARED_LINKER_FLAGS=--coverage -DPELLORA_BUILD_TESTS=ON >"$work/coverage/configure.log" 2>&1 ||
        { log "mutants: configure failed, see $work/coverage/configure.log"; exit 100; }
      gcc -shared -fPIC -O2 -o "$work/coverage/dump.so" "$repo/scripts/mutants-coverage-dump.c" -ldl -lpthread ||
        exit 100
      log "mutants: building with coverage counters in $covbuild"
      nice -n 5 cmake --build "$covbuild" -j"$jobs" >"$work/coverage/build.log" 2>&1 ||
        { log "mutants: the coverage build failed, see $work/coverage/build.log"; exit 100; }
      log "mutants: the coverage map, every test alone"
      nice -n 5 "${coverage[@]}" map --repo "$repo" --build "$covbuild" --key "$key" --out "$map" \
        --exclude "$linux_suite" --preload "$work/coverage/dump.so" || { log "mutants: the coverage map failed"; exit 100; }
    fi
    log "mutants: coverage map $map"
    # Every fault, for the estimate of a whole run (the parse is cached).
    /usr/bin/python3 "$tree/scripts/mutants-generate.py" --build "$build" >"$gen/all-faults.tsv" || exit 100
    "${coverage[@]}" estimate --map "$map" --all "$gen/all-faults.tsv" "$gen"/patches/*.patch |
      tee -a "$gen/progress.txt" >&2
  fi

  # ctest over some tests; prints the first test that failed, if any.
  ctest_run() {
    local out=$1; shift
    (cd "$build" && ctest --stop-on-failure --output-on-failure "$@") >"$out" 2>&1
    local status=$?
    [ $status -eq 0 ] && return 0
    local first
    first=$(awk '/tests FAILED:/ {f = 1; next} f && / - / {print $3; exit}' "$out")
    echo "${first:-ctest (status $status)}"
    return 1
  }
  # The figures so far by folder, and the time the rest would take at the
  # pace so far.
  figures() {
    awk -F'\t' -v when="$(date -u +%H:%M)" '
      FNR == NR { generated[$2]++; total++; next }
      FNR > 1 { n[$2, $4]++; done[$2]++; all++; if ($4 != "unreached") { spent += $7; tried++ } }
      END {
        split("app keys store system hotkeys", folders, " ")
        for (i = 1; i <= 5; i++) {
          f = folders[i]
          if (!generated[f]) continue
          printf "%s %-8s %4d generated, %4d done: %4d killed, %4d not reached, %4d surviving, %d not built\n",
            when, f, generated[f], done[f], n[f, "killed"], n[f, "unreached"], n[f, "survived"],
            n[f, "nobuild"] + n[f, "unapplied"]
        }
        if (tried) printf "%s %d of %d done, %.0f s a fault that a test reaches, the rest about %.1f h\n",
          when, all, total, spent / tried, (total - all) * spent / tried / 3600
      }' "$gen/faults.tsv" "$gen/results.tsv"
  }
  if [ -n "$baseline" ]; then
    log "mutants: baseline, the whole Linux suite"
    failed=$(ctest_run "$gen/baseline.log" -E "$linux_suite") ||
      { log "mutants: $failed fails without any fault, see $gen/baseline.log"; exit 100; }
  fi
  survivors=()
  for name in "${generated[@]}"; do
    p=$gen/patches/$name
    id=$(header "$p" Id)
    # Done before the run was stopped.
    cut -f1 "$gen/results.tsv" | grep -qxF "$id" && continue
    function=$(header "$p" Function)
    folder=${id%%/*}
    kind=${id##*:}; kind=${kind%%.*}
    started=$SECONDS
    log "mutants: $id"
    # The tests to run first, in order, and the programs they need.
    # A test's programs are built just before it runs: most faults are
    # killed by the first test, and each program is a link of its own.
    first=() programs=()
    if [ -n "$map" ]; then
      while read -r t _seconds needs; do
        first+=("$t")
        programs+=("${needs:-all}")
      done < <("${coverage[@]}" tests --map "$map" "$p")
    else
      read -r -a first <<<"$(header "$p" Tests)"
      for t in "${first[@]}"; do programs+=("$t"); done
    fi
    first_re="^($(IFS='|'; echo "${first[*]}"))\$"
    if [ -n "$map" ] && [ ${#first[@]} -eq 0 ]; then
      result=unreached by=
      printf 'SURVIVED  %s (not reached by any test)\n' "$id"
      survivors+=("$p")
    elif ! patch -p1 -d "$tree" --forward --silent <"$p" >"$work/patch.log" 2>&1; then
      log "mutants: $id does not apply: $(cat "$work/patch.log")"
      patch -p1 -d "$tree" -R --silent <"$p" >/dev/null 2>&1
      result=unapplied by=
    else
      # One at a time, cheapest first: the first that fails decides.
      result='' by=''
      for i in "${!first[@]}"; do
        targets=()
        for program in ${programs[$i]}; do
          [ "$program" = all ] || targets+=(--target "$program")
        done
        if ! nice -n 5 cmake --build "$build" -j"$jobs" "${targets[@]}" >"$work/build.log" 2>&1; then
          printf 'nobuild   %s\n' "$id"
          cp "$work/build.log" "$gen/$name.build.log"
          result=nobuild
          break
        fi
        if ! by=$(ctest_run "$gen/$name.first.log" -R "^${first[$i]}\$"); then
          result=killed
          break
        fi
      done
      if [ -z "$result" ]; then
        # The likely tests let it through: the whole suite decides.
        if ! nice -n 5 cmake --build "$build" -j"$jobs" >"$work/build.log" 2>&1; then
          printf 'nobuild   %s\n' "$id"
          result=nobuild by=
        elif by=$(ctest_run "$gen/$name.suite.log" -E "$linux_suite|$first_re"); then
          result=survived by=
          printf 'SURVIVED  %s\n' "$id"
          survivors+=("$p")
        else
          result=killed
        fi
      fi
      [ "$result" = nobuild ] && by=
      patch -p1 -d "$tree" -R --silent <"$p" >/dev/null 2>&1 || { log "mutants: cannot take $id out again"; exit 100; }
    fi
    [ "$result" = killed ] && printf 'killed    %-50s by %s\n' "$id" "$by"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%d\n' "$id" "$folder" "$kind" "$result" "$by" "$function" \
      $((SECONDS - started)) >>"$gen/results.tsv"
    figures >"$gen/figures.txt"
    tee -a "$gen/progress.txt" <"$gen/figures.txt" >&2
  done
  echo
  awk -F'\t' 'NR > 1 {n[$4]++} END {for (r in n) printf "%s %d  ", r, n[r]; print ""}' "$gen/results.tsv"
  for p in "${survivors[@]}"; do
    echo "survivor $(header "$p" Id) in $(header "$p" Function)"
    sed -n 's/^Path: /  /p' "$p"
    grep '^[-+][^-+]' "$p" | sed 's/^/    /'
  done
  exit ${#survivors[@]}
fi
all_tests=$(for p in "${patches[@]}"; do header "$p" Tests | tr ' ' '\n'; done | sed '/^$/d' | sort -u)
read -r -d '' -a all_targets < <(printf '%s\n' "$all_tests" | sed 's/:.*//' | sort -u)
log "mutants: building the unchanged copy"
build_tree "${all_targets[@]}" || { log "mutants: the unchanged copy does not build, see $work/build.log"; exit 100; }

if [ -n "$baseline" ]; then
  failing=()
  while IFS= read -r t; do
    [ -n "$t" ] || continue
    log "mutants: baseline $t"
    run_test "$t" >"$work/baseline.${t//[:,]/_}.log" 2>&1 || failing+=("$t")
  done <<<"$all_tests"
  if [ ${#failing[@]} -gt 0 ]; then
    log "mutants: these fail without any fault (logs in $work/baseline.*): ${failing[*]}"
    exit 100
  fi
fi

survivors=()
broken=()
for p in "${patches[@]}"; do
  id=$(basename "$p" .patch)
  path=$(header "$p" Path)
  read -r -a tests <<<"$(header "$p" Tests)"
  if [ ${#tests[@]} -eq 0 ]; then
    log "mutants: $id names no tests"
    broken+=("$id (no Tests: line)")
    continue
  fi
  if ! patch -p1 -d "$tree" --forward --silent <"$p" >"$work/patch.log" 2>&1; then
    log "mutants: $id does not apply: $(cat "$work/patch.log")"
    patch -p1 -d "$tree" -R --silent <"$p" >/dev/null 2>&1
    broken+=("$id (does not apply)")
    continue
  fi
  if ! build_tree "${tests[@]}"; then
    log "mutants: $id does not build, see the end of $work/build.log"
    tail -n 20 "$work/build.log" >&2
    broken+=("$id (does not build)")
  else
    caught=()
    for t in "${tests[@]}"; do
      out=$work/$id.${t//[:,]/_}.log
      run_test "$t" >"$out" 2>&1
      case $? in
        0) ;;
        1) if [ -n "$tests_from" ]; then caught+=("${t%%:*}"); else caught+=("$t"); fi
           [ -n "$keep_going" ] || break ;;
        *) broken+=("$id (cannot run $t)") ;;
      esac
    done
    if [ ${#caught[@]} -gt 0 ]; then
      printf 'caught    %-40s by %s\n' "$id" "${caught[*]}"
    else
      printf 'SURVIVED  %-40s %s\n' "$id" "$path"
      survivors+=("$id")
    fi
  fi
  patch -p1 -d "$tree" -R --silent <"$p" >/dev/null 2>&1 || { log "mutants: cannot take $id out again"; exit 100; }
done

echo
echo "${#patches[@]} faults, ${#survivors[@]} survived${survivors:+: ${survivors[*]}}"
if [ ${#broken[@]} -gt 0 ]; then
  echo "not tried: ${broken[*]}"
  exit 100
fi
exit ${#survivors[@]}
