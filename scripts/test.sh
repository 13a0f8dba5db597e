#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
#   scripts/test.sh [--build-only]   (--build-only: stop once everything is built)
set -euo pipefail
build_only=0
for arg in "$@"; do
  case "$arg" in
    --build-only) build_only=1 ;;
    *) echo "test.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES $TEST_PACKAGES

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=ON
cmake --build build -j"$jobs"
[ "$build_only" = 1 ] && { echo "Built; the tests were not run (--build-only)."; exit 0; }
(cd build && ctest --output-on-failure -j"$jobs")

# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitizers.sh
