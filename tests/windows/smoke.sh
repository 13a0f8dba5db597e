#!/usr/bin/env bash
# Works the shipped Windows program from outside, under Wine, as a user would:
#
#   smoke.sh Pellora-<version>-windows-x64.zip TOOLS_DIR VERSION
#
# TOOLS_DIR holds the small Windows programs of this folder, built with the
# program: pellora_marker.exe, pellora_imagecheck.exe and
# pellora_versioncheck.exe. VERSION is the project's version (1.2.3).
#
# Runs inside a private Xvfb (DISPLAY) and a Wine prefix (WINEPREFIX), which
# tests/support/with-xvfb.sh and wine-run.sh provide. The zip is unpacked into a
# fresh folder, so the program runs with nothing but what it ships.
#
# First, pellora_versioncheck.exe reads the version resource of Pellora.exe
#   back as Explorer does: product name, description, copyright and VERSION.
# Then pellora_imagecheck.exe, copied into the unpacked folder for a moment,
#   loads every image embedded in the program with the plugins shipped there.
# 1st start: the window appears and the default `config` is written beside the
#   executable; Ctrl+Alt+0 hides the focused window, and from another Wine
#   window (notepad: Wine delivers hotkeys only while one of its windows has the
#   focus) Ctrl+Alt+0 shows it again, as does Ctrl+Alt+keypad 0; Ctrl+Alt+Q
#   ends the program with status 0 and stores the window geometry.
# 2nd start, after binding main key 5 to marker.exe and main key 6 to a .txt
#   file in `config`: starting Pellora.exe once more ends that start with
#   status 0 and leaves one window; Ctrl+Alt+5 starts the program, Ctrl+Alt+6
#   opens the file in notepad through the shell; Ctrl+Alt+Q ends it with status 0.
# 3rd start, killed with its Wine session: its lock stays, and the next start,
#   first of a new session, has the very process id the lock names; it takes
#   the lock over, shows its window, and a start after it ends with status 0.
# Last, `config` saved as ANSI by notepad (GBK under a UTF-8 declaration): the
#   start keeps its bindings and names, and the save at quitting writes UTF-8.
set -u

zip=${1:?usage: smoke.sh ZIP TOOLS_DIR VERSION}
tools=${2:?usage: smoke.sh ZIP TOOLS_DIR VERSION}
version=${3:?usage: smoke.sh ZIP TOOLS_DIR VERSION}
. "$(dirname "$0")/lib.sh"
need smoke unzip xdotool xwininfo xmlstarlet winepath
artifacts=${PELLORA_SMOKE_ARTIFACTS:-$PWD}
app=""

on_fail() {
  echo "Windows on the display:"
  xdotool search --name '.' getwindowname %@ 2>/dev/null | sed 's/^/  /'
  if [ -f "$app/config" ]; then echo "config:"; sed 's/^/  /' "$app/config"; fi
  if command -v import >/dev/null && import -window root "$artifacts/windows_smoke-failure.png" 2>/dev/null; then
    echo "screenshot: $artifacts/windows_smoke-failure.png"
  fi
}

# Windows path with forward slashes, as a bound target is stored.
target_text() { winepath -w "$1" 2>/dev/null | tr '\\' '/'; }

# bind KEY FILE: main-grid key KEY gets FILE and the modifiers Alt and Ctrl.
bind() {
  local node="/Application/KeypadMain/Num$1"
  xmlstarlet ed -L \
    -d "$node/@fullFilePath" -d "$node/@shortcuts" \
    -i "$node" -t attr -n fullFilePath -v "$(target_text "$2")" \
    -i "$node" -t attr -n shortcuts -v "Alt|Ctrl" \
    "$app/config" || fail "could not bind main key $1 in config"
}

attribute() { xmlstarlet sel -t -v "$1" "$app/config" 2>/dev/null; }

step "unpacking $(basename "$zip")"
unzip -q "$zip" -d "$work" || fail "could not unpack $zip"
app=$work/Pellora
[ -f "$app/Pellora.exe" ] || fail "the zip has no Pellora/Pellora.exe"
[ ! -e "$app/config" ] || fail "the zip ships a config"
mkdir "$work/bound"
cp "$tools/pellora_marker.exe" "$work/bound/marker.exe" || fail "no marker program in $tools"
printf 'Bound to main key 6.\r\n' >"$work/bound/pellora-note.txt"

step "Pellora.exe carries its version resource"
resource=$(wine "$tools/pellora_versioncheck.exe" "$(winepath -w "$app/Pellora.exe")" 2>"$work/versioncheck.err") ||
  fail "Pellora.exe has no readable version resource: $(grep -v fixme "$work/versioncheck.err")"
resource=$(tr -d '\r' <<<"$resource")
echo "$resource" | sed 's/^/  /'
for pair in "FixedVersion=$version.0" "FileVersion=$version" "ProductVersion=$version" \
  "ProductName=Tallisk" "OriginalFilename=Pellora.exe" \
  "LegalCopyright=Copyright (C) the Pellora developers"; do
  grep -qxF "$pair" <<<"$resource" || fail "the version resource lacks $pair"
done
grep -q '^FileDescription=.' <<<"$resource" || fail "the version resource has no file description"

step "the shipped plugins load every embedded image"
cp "$tools/pellora_imagecheck.exe" "$app/" || fail "no image check program in $tools"
(cd "$app" && wine pellora_imagecheck.exe) || fail "the package cannot load the program's images"
rm "$app/pellora_imagecheck.exe"

step "first start"
start_pellora "$app"
wait_until 10 test -s "$app/config" || fail "the first start wrote no config beside Pellora.exe"
expected_layout=$(
  printf '%s\n' Application Application/System Application/System/Window \
    Application/ScriptInterpreter Application/ScriptInterpreter/Python Application/ScriptInterpreter/Cmd \
    Application/KeypadMain
  for n in 1 2 3 4 5 6 7 8 9; do echo "Application/KeypadMain/Num$n"; done
  echo Application/KeypadNumber
  for n in 1 2 3 4 5 6 7 8 9; do echo "Application/KeypadNumber/Num$n"; done
)
layout=$(xmlstarlet el "$app/config" 2>&1)
[ "$layout" = "$expected_layout" ] ||
  fail "config does not hold the default layout:$(diff <(echo "$expected_layout") <(echo "$layout"))"
for pair in /Application/@Version=1.0.0 /Application/System/@firstReadMe=1 \
  /Application/System/@startupFlag=1 /Application/System/@hideKeyboardFlag=0; do
  value=$(attribute "${pair%%=*}")
  [ "$value" = "${pair#*=}" ] || fail "config: ${pair%%=*} is '$value', expected '${pair#*=}'"
done

step "Ctrl+Alt+0 hides the focused window"
focus "$win" || fail "could not focus the Pellora window"
xdotool key ctrl+alt+0
# Wine waits up to a second for a window manager to confirm the unmap.
wait_until 10 unmapped "$win" || fail "Ctrl+Alt+0 did not hide the window"

step "Ctrl+Alt+0 from notepad shows it again"
wine notepad >/dev/null 2>&1 &
notepad=$!
pids+=("$notepad")
npwin=""
# "Untitled - Notepad" or "(未命名) - 记事本": the prefix speaks the test's
# language, and no other window here has " - " in its title.
grab_notepad() { npwin=$(visible_window ' - '); }
wait_until 30 grab_notepad || fail "Wine's notepad did not start"
focus "$npwin" || fail "could not focus notepad"
xdotool key ctrl+alt+0
wait_until 10 mapped "$win" || fail "Ctrl+Alt+0 did not show the window again"

step "Ctrl+Alt+keypad 0 hides and shows it"
focus "$npwin" || fail "could not focus notepad"
xdotool key ctrl+alt+KP_0
wait_until 10 unmapped "$win" || fail "Ctrl+Alt+keypad 0 did not hide the window"
xdotool key ctrl+alt+KP_0
wait_until 10 mapped "$win" || fail "Ctrl+Alt+keypad 0 did not show the window"

step "Ctrl+Alt+Q quits"
quit_pellora
[ -n "$(attribute /Application/System/Window/@width)" ] ||
  fail "quitting stored no window geometry"
kill "$notepad" 2>/dev/null
wait "$notepad" 2>/dev/null

step "second start with main keys 5 and 6 bound"
bind 5 "$work/bound/marker.exe"
bind 6 "$work/bound/pellora-note.txt"
start_pellora "$app"
# Reading the bindings back must keep them: both targets exist.
[ "$(attribute /Application/KeypadMain/Num5/@fullFilePath)" = "$(target_text "$work/bound/marker.exe")" ] ||
  fail "the binding of main key 5 was lost at start-up"

step "starting Pellora.exe again leaves the running copy alone"
(cd "$app" && exec wine Pellora.exe) >>"$work/pellora.log" 2>&1 &
again=$!
pids+=("$again")
wait_until 60 eval '! running "$again"' || fail "a second Pellora.exe on the same config did not end"
wait "$again"
rc=$?
[ "$rc" -eq 0 ] || fail "a second Pellora.exe on the same config ended with status $rc"
running "$pellora" || fail "the running Pellora ended when it was started again"
windows=0
for id in $(xdotool search --name '^Tallisk$' 2>/dev/null); do mapped "$id" && windows=$((windows + 1)); done
[ "$windows" -eq 1 ] || fail "$windows Tallisk windows after starting Pellora.exe again"

step "Ctrl+Alt+5 starts the bound program"
focus "$win" || fail "could not focus the Pellora window"
xdotool key ctrl+alt+5
wait_until 20 test -f "$work/bound/marker-ran.txt" || fail "Ctrl+Alt+5 did not start marker.exe"
echo "marker.exe ran: $(cat "$work/bound/marker-ran.txt")"

step "Ctrl+Alt+6 opens the bound text file in notepad"
focus "$win" || fail "could not focus the Pellora window"
xdotool key ctrl+alt+6
grab_note() { visible_window 'pellora-note' >/dev/null; }
wait_until 30 grab_note || fail "Ctrl+Alt+6 did not open pellora-note.txt in notepad"
running "$pellora" || fail "Pellora is no longer running"

step "Ctrl+Alt+Q quits"
quit_pellora

# Wine gives the first program of a new session the same process id every
# time, as Windows can give a program started at log-on the id its killed copy
# had: the lock that copy left names the new start itself.
step "a lock left by a killed copy that names the next start does not block it"
end_session() { wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1; wait "$pellora" 2>/dev/null; }
end_session
start_pellora "$app"
lock_owner() { head -n 1 "$app/config.lock" 2>/dev/null | tr -d '\r'; }
killed=$(lock_owner)
[ -n "$killed" ] || fail "the running Pellora holds no config.lock"
end_session
[ "$(lock_owner)" = "$killed" ] || fail "the killed Pellora left no lock behind"
start_pellora "$app"
[ "$(lock_owner)" = "$killed" ] ||
  fail "the next start got process id $(lock_owner), not the killed copy's $killed: nothing was shown"
(cd "$app" && exec wine Pellora.exe) >>"$work/pellora.log" 2>&1 &
again=$!
pids+=("$again")
wait_until 60 eval '! running "$again"' || fail "a start after the taken-over lock did not end"
wait "$again"
rc=$?
[ "$rc" -eq 0 ] || fail "a start after the taken-over lock ended with status $rc"
quit_pellora

# Notepad's "ANSI" is the system code page (936, GBK, on a Chinese system); the
# declaration it leaves still says UTF-8. The bindings are read in that code
# page, never taken for damage, and the next save writes UTF-8.
step "a config saved as ANSI by notepad keeps its bindings"
end_session
# Without a stored geometry, quitting has something to save.
xmlstarlet ed -L -d /Application/KeypadMain/Num5/@alias -d '/Application/System/Window/@*' \
  -i /Application/KeypadMain/Num5 -t attr -n alias -v "记事本里保存" "$app/config" ||
  fail "could not name main key 5 in config"
iconv -f UTF-8 -t GBK "$app/config" >"$work/config.gbk" && cp "$work/config.gbk" "$app/config" ||
  fail "could not write config in GBK"
! iconv -f UTF-8 -t UTF-8 "$app/config" >/dev/null 2>&1 || fail "the GBK config reads as UTF-8: the test proves nothing"
bound5=$(target_text "$work/bound/marker.exe")
LC_CTYPE=zh_CN.UTF-8 start_pellora "$app"
ls "$app"/config.broken* >/dev/null 2>&1 && fail "the ANSI config was moved aside as damaged"
quit_pellora
iconv -f UTF-8 -t UTF-8 "$app/config" >/dev/null 2>&1 || fail "the save after an ANSI config is not UTF-8"
[ "$(attribute /Application/KeypadMain/Num5/@fullFilePath)" = "$bound5" ] ||
  fail "the binding of main key 5 was lost with the ANSI config"
[ "$(attribute /Application/KeypadMain/Num5/@alias)" = "记事本里保存" ] ||
  fail "the name of main key 5 did not survive the ANSI config: $(attribute /Application/KeypadMain/Num5/@alias)"

echo "windows smoke test passed"
