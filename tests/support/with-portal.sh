#!/usr/bin/env bash
# Runs a command on a private session bus that holds the global shortcuts
# chain of a KDE desktop: kglobalaccel5 grabs the keys on the display,
# xdg-desktop-portal-kde and xdg-desktop-portal offer them as the freedesktop
# GlobalShortcuts portal. HOME and the XDG folders are fresh for every run:
# kglobalaccel keeps its bindings there, and stale ones would take keys.
# Needs a display of its own (run it inside with-xvfb.sh). The command finds
# the portal's process id in PORTAL_FRONTEND_PID.
set -u
if [ "${1:-}" != "--inside" ]; then
  [ -n "${DISPLAY:-}" ] || { echo "with-portal: no DISPLAY" >&2; exit 1; }
  dir=$(mktemp -d /tmp/pellora-portal.XXXXXX)
  mkdir -p "$dir/home/.config" "$dir/home/.local/share" "$dir/home/.cache" "$dir/run"
  chmod 700 "$dir/run"
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share" \
    XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/run"
  # The portal picks its KDE backend by the desktop's name.
  export XDG_CURRENT_DESKTOP=KDE
  unset DBUS_SESSION_BUS_ADDRESS
  timeout "${PORTAL_TIMEOUT:-900}" dbus-run-session -- "$0" --inside "$@"
  rc=$?
  rm -rf "$dir"
  exit $rc
fi
shift

pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
}
trap stop EXIT
start() { # start NAME-TO-WAIT-FOR PROGRAM...
  local name=$1
  shift
  "$@" >"$XDG_RUNTIME_DIR/$(basename "$1").log" 2>&1 &
  pids+=($!)
  if ! gdbus wait --session --timeout 30 "$name"; then
    echo "with-portal: $1 did not come up; its output:" >&2
    cat "$XDG_RUNTIME_DIR/$(basename "$1").log" >&2
    exit 1
  fi
}

portal_kde=$(ls /usr/lib/*/libexec/xdg-desktop-portal-kde 2>/dev/null | head -n 1)
[ -n "$portal_kde" ] || { echo "with-portal: xdg-desktop-portal-kde is not installed" >&2; exit 1; }
start org.kde.kglobalaccel /usr/bin/kglobalaccel5
start org.freedesktop.impl.portal.desktop.kde "$portal_kde"
start org.freedesktop.portal.Desktop /usr/libexec/xdg-desktop-portal
export PORTAL_FRONTEND_PID=${pids[2]}

"$@"
