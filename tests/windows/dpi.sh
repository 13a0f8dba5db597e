#!/usr/bin/env bash
# Photographs the shipped Windows program under Wine at 96, 144 and 192 DPI:
#
#   dpi.sh Pellora-<version>-windows-x64.zip TOOLS_DIR CHECKER OUT_DIR
#
# TOOLS_DIR holds pellora_textsample.exe, built with the program; CHECKER is
# the host program that judges the pictures (dpicheck.cpp); OUT_DIR receives
# them: window-<dpi>dpi.png, the window as the screen shows it, and
# words-<dpi>dpi.png, "Alt" and "Ctrl" drawn unclipped with the same font.
#
# Runs inside a private Xvfb (DISPLAY) and a Wine prefix (WINEPREFIX), which
# tests/support/with-xvfb.sh and wine-run.sh provide. Wine takes the screen's
# resolution from the user's "LogPixels" setting, as Windows did before
# per-monitor scaling: it is set for each start and put back afterwards.
# Before each start the stored window is smaller than its content, so the
# window opens at its content's least size, which grows with the scale.
#
# Last, the program opens at its default place on a screen of 1366x768 (a
# display of its own) at 144 DPI, where the window at that scale is taller
# than the screen: placement-144dpi-1366x768.txt notes the screen and where
# the window lies, window-144dpi-1366x768.png shows it.
set -u

zip=${1:?usage: dpi.sh ZIP TOOLS_DIR CHECKER OUT_DIR}
tools=${2:?usage: dpi.sh ZIP TOOLS_DIR CHECKER OUT_DIR}
checker=${3:?usage: dpi.sh ZIP TOOLS_DIR CHECKER OUT_DIR}
out=${4:?usage: dpi.sh ZIP TOOLS_DIR CHECKER OUT_DIR}
. "$(dirname "$0")/lib.sh"
need dpi unzip xdotool xwininfo xmlstarlet import

desktop='HKCU\Control Panel\Desktop'
# The prefix is shared with the other Wine tests: its resolution goes back
# to what it was (usually no value at all, which Wine reads as 96).
previous=$(wine reg query "$desktop" /v LogPixels 2>/dev/null | tr -d '\r' | awk '$1 == "LogPixels" {print $3}')
cleanup() {
  [ -z "${small_server:-}" ] || kill "$small_server" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  if [ -n "$previous" ]; then
    wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$((previous))" /f >/dev/null 2>&1
  else
    wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1
  fi
  wineserver -w >/dev/null 2>&1
  finish
}
trap cleanup EXIT

on_fail() {
  import -window root "$out/dpi-failure.png" 2>/dev/null && echo "screenshot: $out/dpi-failure.png"
}

set_dpi() {
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
    fail "could not set LogPixels to $1"
  # Programs started from now on read the saved registry.
  wineserver -w
}

# photograph ID FILE: the window once two pictures in a row agree.
photograph() {
  local id=$1 file=$2 deadline=$((SECONDS + 20)) X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  local area=${WIDTH}x${HEIGHT}+${X}+${Y}
  import -window root -crop "$area" +repage "$work/a.png" || return 1
  while :; do
    sleep 0.3
    import -window root -crop "$area" +repage "$work/b.png" || return 1
    cmp -s "$work/a.png" "$work/b.png" && break
    [ $SECONDS -lt $deadline ] || return 1
    mv "$work/b.png" "$work/a.png"
  done
  mv "$work/b.png" "$file"
  echo "window at $dpi DPI: ${WIDTH}x${HEIGHT}"
}

step "unpacking $(basename "$zip")"
unzip -q "$zip" -d "$work" || fail "could not unpack $zip"
app=$work/Pellora
[ -f "$app/Pellora.exe" ] || fail "the zip has no Pellora/Pellora.exe"
cp "$tools/pellora_textsample.exe" "$app/" || fail "no text sample program in $tools"
mkdir -p "$out" && rm -f "$out"/window-*dpi*.png "$out"/words-*dpi.png "$out/dpi-failure.png" "$out"/placement-*.txt

# start DPI [PICTURE]: starts Pellora at that resolution, photographs its
# window into PICTURE if one is named, draws the text samples (unless
# samples is empty), and quits it with Ctrl+Alt+Q, which stores the window's
# geometry. With stored empty, the config holds no window geometry.
samples=yes
stored=yes
start() {
  dpi=$1
  set_dpi "$dpi"
  if [ -f "$app/config" ] && [ -z "$stored" ]; then
    xmlstarlet ed -L -d '/Application/System/Window/@*' "$app/config" || fail "could not forget the stored window"
  elif [ -f "$app/config" ]; then
    xmlstarlet ed -L -u /Application/System/Window/@x -v 100 -u /Application/System/Window/@y -v 100 \
      -u /Application/System/Window/@width -v 120 -u /Application/System/Window/@height -v 120 "$app/config" ||
      fail "could not shrink the stored window"
  fi
  start_pellora "$app"
  if [ $# -gt 1 ]; then
    xdotool mousemove 0 0
    photograph "$win" "$2" || fail "the window did not hold still at $dpi DPI"
    if [ -n "$samples" ]; then
      (cd "$app" && wine pellora_textsample.exe "words-${dpi}dpi.png") >>"$work/pellora.log" 2>&1 ||
        fail "the text sample program failed at $dpi DPI"
      mv "$app/words-${dpi}dpi.png" "$out/" || fail "no text sample at $dpi DPI"
    fi
  fi
  [ -z "${placement:-}" ] || xdotool getwindowgeometry --shell "$win" >"$placement" || fail "no window geometry"
  quit_pellora
  [ -n "$(xmlstarlet sel -t -v /Application/System/Window/@width "$app/config" 2>/dev/null)" ] ||
    fail "quitting stored no window geometry"
}

step "first start: the config is written"
start 96
for dpi in 96 144 192; do
  step "$dpi DPI"
  start "$dpi" "$out/window-${dpi}dpi.png"
done

step "144 DPI on 1366x768, at the default place"
# Wine's programs go to the display their session started on: the session
# ends before and after the small screen.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
small=$("$(dirname "$0")/../support/with-xvfb.sh" --start --screen 1366x768x24) || fail "no display of 1366x768"
small_server=${small#* }
(
  export DISPLAY=${small%% *}
  samples=
  stored=
  placement=$out/placement-144dpi-1366x768.txt
  xdotool getdisplaygeometry --shell | sed 's/^/SCREEN_/' >"$placement.screen"
  start 144 "$out/window-144dpi-1366x768.png"
  cat "$placement.screen" >>"$placement" && rm "$placement.screen"
) || exit 1
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
kill "$small_server" 2>/dev/null
small_server=

step "judging the pictures"
PELLORA_DPI_PICTURES=$out "$checker"
