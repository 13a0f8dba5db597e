#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs the tests there (called by
# scripts/test.sh). Any report fails the run, whichever process makes it: the
# tests, or the programs they start (Pellora itself in the end-to-end tests).
#
# Leak reports that come wholly from third-party libraries (Qt's platform
# plugins, fontconfig, libdbus) are suppressed by tests/support/lsan.supp; the
# program's own code is never listed there. The tests that cross-build and run
# the Windows program are left out: no sanitizer sees that program.
#
#   scripts/sanitizers.sh [--build-only | --no-build]
set -euo pipefail
build=1
tests=1
for arg in "$@"; do
  case "$arg" in
    --build-only) tests=0 ;;
    --no-build) build=0 ;;
    *) echo "sanitizers: unknown option $arg" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
jobs=$(nproc)

if [ "$build" = 1 ]; then
  # -O1 and line tables only: the sanitizers' reports name functions, files
  # and lines, and nothing more of the debug information is read; this build
  # compiles in well under half the time of -O2 -g.
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLORA_SANITIZE=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  cmake --build build-asan -j"$jobs"
fi
[ "$tests" = 1 ] || exit 0

# Every report also goes to a file of its own, so that one from a child
# process whose exit status a test does not look at still fails the run. Some
# tests start the program as another user, whose reports must land there too
# and who must read the suppressions: both live in a folder of /tmp that every
# user reaches (a checkout in a private folder, as mktemp -d makes, is not),
# the reports in a sticky folder open to all.
shared=$(mktemp -d /tmp/pellora-sanitizers.XXXXXX)
trap 'rm -rf "$shared"' EXIT
chmod 755 "$shared"
install -m 644 tests/support/lsan.supp "$shared/lsan.supp"
reports=$shared/reports
# The slow unwinder gives whole allocation stacks through Qt's libraries,
# which are built without frame pointers; the suppressions match on them.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0:log_path=$reports/asan:log_exe_name=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan:log_exe_name=1"
export LSAN_OPTIONS="suppressions=$shared/lsan.supp:print_suppressions=0"
export PELLORA_SANITIZED=1

# run_tests [CTEST ARGS...]: runs the tests with an empty report folder;
# status: ctest's, or 1 when any report was written.
run_tests() {
  rm -rf "$reports"
  mkdir -p "$reports"
  chmod 1777 "$reports"
  local status=0
  # Not the packages: an instrumented build is never packed, and the package
  # test would install it on the machine.
  (cd build-asan && ctest --output-on-failure -j"$jobs" -E '^(windows_|install_deb_|tst_install$)' "$@") || status=$?
  if [ -n "$(ls -A "$reports")" ]; then
    for report in "$reports"/*; do
      echo "==== sanitizer report: $(basename "$report")"
      cat "$report"
    done
    echo "sanitizers: $(ls "$reports" | wc -l) report(s), see above" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  return "$status"
}

# Only the leak checker's own failure: its tracer, which stops every thread at
# the program's exit to scan their memory, crashed on a thread's dynamic TLS
# table (a fault of the leak checker in this compiler's runtime with this C
# library); nothing was found in the program.
only_tracer_failures() {
  [ -n "$(ls -A "$reports")" ] || return 1
  ! grep -L 'LeakSanitizer has encountered a fatal error' "$reports"/* | grep -q . \
    && ! grep -l -e 'detected memory leaks' -e 'ERROR: AddressSanitizer' -e 'runtime error' "$reports"/* | grep -q .
}

status=0
run_tests || status=$?
if [ "$status" -ne 0 ] && only_tracer_failures; then
  # Where the leak checker cannot run, the failed tests run again with every
  # other check on: address errors and undefined behaviour still fail them.
  echo "sanitizers: the leak checker crashed in: $(grep -l 'LeakSanitizer has encountered a fatal error' \
    "$reports"/* | xargs -n1 basename | tr '\n' ' ')" >&2
  echo "sanitizers: running the failed tests again without the leak check" >&2
  status=0
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" run_tests --rerun-failed || status=$?
fi
exit "$status"
