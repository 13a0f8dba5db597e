#!/usr/bin/env bash
# The one way the tests, scripts/run.sh and the benchmarks get an X display:
# a private Xvfb whose display number the server chooses itself, so parallel
# runs never share one and the session's display is never touched.
#
#   with-xvfb.sh [--screen WxHxD] COMMAND [ARGS...]
#       runs COMMAND on a fresh server (DISPLAY set, Qt on xcb), then stops
#       the server and exits with COMMAND's status
#   with-xvfb.sh --start [--screen WxHxD]
#       starts a server and prints ":N PID"; the caller stops it (kill PID)
#
# The screen defaults to $XVFB_SCREEN, else 1920x1080x24.
set -u
screen=${XVFB_SCREEN:-1920x1080x24}
start_only=
while [ $# -gt 0 ]; do
  case "$1" in
    --start) start_only=1; shift ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ -z "$start_only" ] && [ $# -eq 0 ]; then
  awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0" >&2
  exit 2
fi

fifo=$(mktemp -u "${TMPDIR:-/tmp}/xvfb-fd.XXXXXX")
mkfifo "$fifo" || exit 1
# -noreset: a test's state (keyboard mapping, grabs) must not vanish when its
# last client disconnects between two programs of the same test.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset +extension XTEST \
  3>"$fifo" </dev/null >/dev/null 2>&1 &
xvfb=$!
num=
read -r -t 20 num <"$fifo"
rm -f "$fifo"
if [ -z "$num" ]; then
  echo "with-xvfb: Xvfb did not start (screen $screen)" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi

if [ -n "$start_only" ]; then
  echo ":$num $xvfb"
  exit 0
fi

export DISPLAY=":$num"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# In the foreground: a signal for the command (ctest's timeout through
# clean-env.sh, Ctrl+C) reaches its whole process group, the server included.
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
