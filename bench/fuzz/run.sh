#!/usr/bin/env bash
# Builds the configuration fuzzer with clang and runs it.
# Usage: bench/fuzz/run.sh [seconds]   (60 by default)
# Inputs that crash it are left in build-fuzz/crashes/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"

"$root/scripts/deps.sh" clang libclang-rt-14-dev cmake qtbase5-dev

build="$root/build-fuzz"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j2

mkdir -p "$build/corpus" "$build/crashes"
cp "$here"/seeds/* "$build/corpus/"
# Every input is saved a few times: keep the files in memory when possible.
if [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
"$build/config_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
  -dict="$here/xml.dict" -print_final_stats=1 -artifact_prefix="$build/crashes/" "$build/corpus"
