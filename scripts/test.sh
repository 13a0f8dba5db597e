#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
#   scripts/test.sh [--build-only]   (--build-only: stop once everything is built)
#
# The tests spend most of their time waiting for X servers and Wine, so the
# sanitizer build (scripts/sanitizers.sh) runs beside them at a lower
# priority; its tests follow once both are done. The end prints how long each
# phase took.
set -euo pipefail
build_only=0
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."

phases=()
mark=$SECONDS
# took NAME: NAME ended now; it began when the last one ended.
took() {
  local s=$((SECONDS - mark))
  phases+=("$(printf '%-40s %3dm%02ds' "$1" $((s / 60)) $((s % 60)))")
  mark=$SECONDS
}
summary() {
  echo "== phases of scripts/test.sh"
  printf '   %s\n' "${phases[@]}"
}

. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES $TEST_PACKAGES
took "packages"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=ON
cmake --build build -j"$jobs"
took "build"
if [ "$build_only" = 1 ]; then
  summary
  echo "Built; the tests were not run (--build-only)."
  exit 0
fi

asan_log=build/sanitizer-build.log
nice -n 10 scripts/sanitizers.sh --build-only >"$asan_log" 2>&1 &
asan_build=$!
status=0
(cd build && ctest --output-on-failure -j"$jobs") || status=$?
took "tests (the sanitizer build beside them)"
asan_status=0
wait "$asan_build" || asan_status=$?
took "rest of the sanitizer build"
if [ "$asan_status" -ne 0 ]; then
  cat "$asan_log"
  echo "test.sh: the sanitizer build failed" >&2
  summary
  exit 1
fi

# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitizers.sh --no-build || status=$?
took "tests under the sanitizers"
summary
exit "$status"
