#!/usr/bin/env bash
# Runs a test in an environment of its own, the same on every machine and for
# every caller: the caller's Qt settings (QT_SCALE_FACTOR, QT_QPA_*,
# QT_STYLE_OVERRIDE, ...), desktop session (XDG_*, DESKTOP_SESSION, KDE_*,
# GNOME_*), display, session bus, locale and home folder do not reach it.
#
#   clean-env.sh [NAME=VALUE]... [--] COMMAND [ARGS...]
#
# What a test sets on purpose stays: the NAME=VALUE arguments, and anything
# ctest's ENVIRONMENT property set. The latter is told apart from the caller's
# by comparing with the parent's (ctest's) own environment: a value the parent
# does not hold was set for this test.
#
# The test gets a home folder and XDG_RUNTIME_DIR of its own, removed when it
# ends, and LANG=C.UTF-8. The program's interface is Chinese (LANGUAGE=zh_CN)
# unless the test names a language itself (LANGUAGE, LC_ALL, LC_MESSAGES or
# LANG). Processes it leaves behind are ended with it.
set -u

declare -a assignments=()
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; break ;;
    [A-Za-z_]*=*) assignments+=("$1"); shift ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0" >&2
  exit 2
fi

# Names that change how Qt, the desktop integration or the C library behave.
from_caller() {
  case "$1" in
    QT_* | QML_* | QML2_* | XDG_* | GTK_* | GDK_* | KDE_* | GNOME_* | MATE_* | LXQT_* | XCURSOR_* | XKB_* \
      | FONTCONFIG_* | LC_* | LANG | LANGUAGE | DESKTOP_SESSION | SESSION_MANAGER | XMODIFIERS \
      | DISPLAY | WAYLAND_DISPLAY | XAUTHORITY | DBUS_SESSION_BUS_ADDRESS | HOME | TERMINAL | BROWSER)
      return 0 ;;
  esac
  return 1
}

declare -A parent=()
parent_known=
if [ -r "/proc/$PPID/environ" ]; then
  parent_known=1
  while IFS= read -r -d '' entry; do
    parent["${entry%%=*}"]=${entry#*=}
  done <"/proc/$PPID/environ"
fi

while IFS= read -r -d '' entry; do
  name=${entry%%=*}
  from_caller "$name" || continue
  value=${entry#*=}
  # Kept only when set on purpose: absent from, or different in, the parent.
  if [ -n "$parent_known" ] && { [ -z "${parent[$name]+set}" ] || [ "${parent[$name]}" != "$value" ]; }; then
    continue
  fi
  unset "$name"
done < <(env -0)

for assignment in "${assignments[@]}"; do
  export "${assignment?}"
done
# Under the sanitizers, Mesa's software GL driver (loaded by Qt's GLX
# integration and unloaded before the leak check) reports a leak of its own
# that no suppression can name. No test draws with OpenGL.
[ "${PELLORA_SANITIZED:-}" = 1 ] && export QT_XCB_GL_INTEGRATION=none

root=$(mktemp -d "${TMPDIR:-/tmp}/pellora-test.XXXXXX") || exit 1
[ -n "${HOME+set}" ] || { export HOME=$root/home; mkdir -p "$HOME"; }
[ -n "${XDG_RUNTIME_DIR+set}" ] || { export XDG_RUNTIME_DIR=$root/runtime; mkdir -m 700 -p "$XDG_RUNTIME_DIR"; }
# The interface's language is read from these variables, not from the C
# library: no generated locale is needed for it.
[ -n "${LANGUAGE+set}${LC_ALL+set}${LC_MESSAGES+set}${LANG+set}" ] || export LANGUAGE=zh_CN
[ -n "${LANG+set}" ] || export LANG=C.UTF-8

# A session of its own, so that whatever the test leaves running (a bus, a
# server, a program it started) ends with it and never holds ctest's output.
setsid "$@" 0<&0 &
child=$!
trap 'kill -TERM -- "-$child" 2>/dev/null' TERM INT HUP
wait "$child"
rc=$?
while kill -0 "$child" 2>/dev/null; do
  wait "$child"
  rc=$?
done
kill -TERM -- "-$child" 2>/dev/null
rm -rf "$root"
exit $rc
