#!/usr/bin/env bash
# The Windows installer under Wine, as a user runs it:
#
#   installer.sh Pellora-<version>-windows-x64-setup.exe
#
# Runs inside a private Xvfb (DISPLAY) and a fresh Wine prefix (WINEPREFIX).
# The silent install (/S) puts the program into %LOCALAPPDATA%\Programs\Pellora
# with a Start menu shortcut and an entry under the user's Uninstall key; the
# installed Pellora.exe shows its window and writes its config beside itself;
# Ctrl+Alt+Q ends it. The silent uninstall removes the program's files, the
# shortcut and the entry, and keeps the config.
set -u

setup=${1:?usage: installer.sh SETUP_EXE}
. "$(dirname "$0")/lib.sh"
need installer xdotool xwininfo winepath
[ -f "$setup" ] || fail "no installer at $setup"

# A folder of the Windows user, by its environment variable, as a Linux path.
user_folder() { winepath -u "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')" 2>/dev/null; }

key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellora'
app=$(user_folder LOCALAPPDATA)/Programs/Pellora
shortcut=$(user_folder APPDATA)/Microsoft/Windows/Start\ Menu/Programs/Pellora.lnk
[ -n "$app" ] || fail "no %LOCALAPPDATA% in the prefix"

step "silent install: $(basename "$setup") /S"
[ ! -e "$app" ] || fail "the prefix is not fresh: $app exists"
wine "$setup" /S || fail "the installer ended with status $?"
for f in Pellora.exe Uninstall.exe Qt5Core.dll Qt5Widgets.dll platforms/qwindows.dll libstdc++-6.dll; do
  [ -f "$app/$f" ] || fail "not installed: $app/$f"
done
[ ! -e "$app/config" ] || fail "the installer put a config in place"
[ -f "$shortcut" ] || fail "no Start menu shortcut: $shortcut"
wine reg query "$key" /v UninstallString >"$work/reg.txt" 2>&1 || fail "no entry under $key"
grep -qi 'Programs\\Pellora\\Uninstall.exe' "$work/reg.txt" || fail "the entry names no uninstaller: $(cat "$work/reg.txt")"
installed=$(cd "$app" && find . -type f | sort)

step "the installed Pellora.exe shows its window"
start_pellora "$app"
wait_until 20 test -s "$app/config" || fail "no config beside the installed Pellora.exe"
quit_pellora
cp "$app/config" "$work/config"

step "silent uninstall: Uninstall.exe /S"
wine "$app/Uninstall.exe" /S || fail "the uninstaller ended with status $?"
# The uninstaller goes on from a copy of itself in the temporary folder.
gone() { [ ! -e "$app/Pellora.exe" ] && [ ! -e "$app/Uninstall.exe" ]; }
wait_until 60 gone || fail "the program's files are still there"
left=$(cd "$app" && find . -mindepth 1 | sort)
[ "$left" = "./config" ] || fail "after uninstalling, the folder holds: $left"
cmp -s "$app/config" "$work/config" || fail "the config changed when uninstalling"
[ ! -e "$shortcut" ] || fail "the Start menu shortcut is still there"
! wine reg query "$key" >/dev/null 2>&1 || fail "the entry under $key is still there"
echo "installed files:"
sed 's/^/  /' <<<"$installed"
echo "PASS"
