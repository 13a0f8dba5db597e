# Helpers of the scripts that work the Windows program under Wine (smoke.sh,
# dpi.sh, installer.sh); sourced, never run.
#
#   . "$(dirname "$0")/lib.sh"
#   need NAME TOOL...      fails unless every tool, DISPLAY and WINEPREFIX are there
#
# It makes the scratch folder $work, removed at the end with every process in
# $pids (see finish). fail MESSAGE prints it, then what the script's own
# on_fail (if it defines one) adds, and Pellora's output; it exits 1.

# need NAME TOOL...: the script called NAME needs these tools, a display
# (tests/support/with-xvfb.sh) and a Wine prefix (wine-run.sh).
need() {
  local name=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done
  [ -n "${DISPLAY:-}" ] || { echo "$name: no DISPLAY (run through with-xvfb.sh)" >&2; exit 1; }
  [ -n "${WINEPREFIX:-}" ] || { echo "$name: no WINEPREFIX (run through wine-run.sh)" >&2; exit 1; }
}

work=$(mktemp -d)
pids=()
pellora=""
win=""

# finish: ends what the script started and removes $work. A script with more
# to put back sets its own EXIT trap and calls this last.
finish() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap finish EXIT

step() { echo "--- $*"; }

fail() {
  echo "FAIL: $*"
  if declare -F on_fail >/dev/null; then on_fail; fi
  if [ -s "$work/pellora.log" ]; then echo "Pellora's output:"; tail -n 40 "$work/pellora.log" | sed 's/^/  /'; fi
  exit 1
}

# wait_until SECONDS COMMAND...: polls until COMMAND succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
unmapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsUnMapped'; }
running() { kill -0 "$1" 2>/dev/null; }

# The first mapped X window whose name matches the pattern.
visible_window() {
  local id
  for id in $(xdotool search --name "$1" 2>/dev/null); do
    if mapped "$id"; then echo "$id"; return 0; fi
  done
  return 1
}

# focus ID: gives a window the keyboard focus (there is no window manager to ask).
focus() {
  local id=$1
  focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; }
  wait_until 5 eval 'xdotool windowfocus "$id" 2>/dev/null; sleep 0.1; focused'
}

# start_pellora FOLDER: starts FOLDER/Pellora.exe, its output into
# $work/pellora.log, and waits for its window: $pellora is the process, $win
# the window.
start_pellora() {
  (cd "$1" && exec wine Pellora.exe) >>"$work/pellora.log" 2>&1 &
  pellora=$!
  pids+=("$pellora")
  win=""
  grab_pellora() { win=$(visible_window '^Tallisk$'); }
  wait_until 60 grab_pellora || fail "the Pellora window did not appear"
  echo "Pellora window: $win"
}

# quit_pellora: Ctrl+Alt+Q on the focused window; the process must end with 0.
quit_pellora() {
  focus "$win" || fail "could not focus the Pellora window"
  xdotool key ctrl+alt+q
  wait_until 20 eval '! running "$pellora"' || fail "Ctrl+Alt+Q did not end Pellora"
  wait "$pellora"
  local rc=$?
  [ "$rc" -eq 0 ] || fail "Pellora ended with status $rc after Ctrl+Alt+Q"
}
