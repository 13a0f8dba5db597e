#!/usr/bin/env bash
# Runs a command inside a private Xvfb: the display number is chosen by the
# server itself, so parallel tests never share one or touch the session's.
set -u
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 ${XVFB_SCREEN:-1920x1080x24} -nolisten tcp -noreset +extension XTEST \
  3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 num <"$fifo"
rm -f "$fifo"
if [ -z "${num:-}" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
export DISPLAY=":$num"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
rc=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $rc
