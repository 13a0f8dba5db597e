#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
# shellcheck disable=SC2086
scripts/deps.sh $BUILD_PACKAGES $TEST_PACKAGES

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLORA_BUILD_TESTS=ON
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/sanitizers.sh
