#!/usr/bin/env bash
# Proves the two commands of the README on a machine that has nothing: a
# minimal Debian 12 root (debootstrap --variant=minbase bookworm) gets a clean
# clone of the current commit and runs
#   1. scripts/run.sh, headless (PELLORA_RUN_ONCE=1: the window shows, a
#      screenshot is saved, the script ends);
#   2. in a second fresh root, scripts/test.sh --build-only (its package
#      installation, configure and build).
# Each half prints how long it took. Needs root, debootstrap and the network
# (the Debian mirror apt uses on this machine).
#
#   scripts/fresh-machine.sh [--run-only | --test-only] [WORK_DIR]
#
# WORK_DIR (default: a new folder under /var/tmp) holds the roots; it is
# removed at the end unless PELLORA_KEEP_ROOTS=1. The run half's screenshot is
# copied to WORK_DIR/../pellora-fresh-screenshot.png.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
halves="run test"
work=""
for arg in "$@"; do
  case "$arg" in
    --run-only) halves="run" ;;
    --test-only) halves="test" ;;
    -h|--help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"; exit 0 ;;
    -*) echo "fresh-machine: unknown option $arg" >&2; exit 2 ;;
    *) work=$arg ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine: run as root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-machine: debootstrap is missing (apt-get install debootstrap)" >&2; exit 1; }

# The mirror apt uses here: the first Debian main archive in the sources.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
  grep -oE '(https?|file)://[^ ]*/debian/?( |$)' | grep -v security | head -n 1 | tr -d ' ') || true
mirror=${mirror:-http://deb.debian.org/debian}

work=${work:-$(mktemp -d /var/tmp/pellora-fresh.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
commit=$(git -C "$repo" rev-parse HEAD)

mounted=()
unmount_all() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
cleanup() {
  unmount_all
  # Never remove a root while anything (the host's /dev) is still mounted in it.
  if grep -qF " $work/" /proc/mounts; then
    echo "fresh-machine: mounts remain under $work; it is left in place" >&2
  elif [ "${PELLORA_KEEP_ROOTS:-0}" != 1 ]; then
    rm -rf "$work"
  fi
}
trap cleanup EXIT

# A new minimal root holding a clone of the commit at /src/pellora.
make_root() {
  local root=$1
  echo "== debootstrap $root ($mirror)"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 30 "$root.debootstrap.log" >&2; return 1; }
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
  mount -t tmpfs tmpfs "$root/tmp" && mounted+=("$root/tmp")
  mkdir -p "$root/src"
  git clone -q --no-hardlinks "$repo" "$root/src/pellora"
  git -C "$root/src/pellora" checkout -q --detach "$commit"
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

status=0
for half in $halves; do
  root=$work/$half
  make_root "$root"
  start=$(date +%s)
  if [ "$half" = run ]; then
    echo "== scripts/run.sh (PELLORA_RUN_ONCE=1) in a fresh root"
    if in_root "$root" /bin/bash -c 'cd /src/pellora && PELLORA_RUN_ONCE=1 scripts/run.sh'; then
      cp "$root/src/pellora/build/screenshot.png" "$work/../pellora-fresh-screenshot.png" 2>/dev/null || true
      echo "== run.sh: the window showed ($(($(date +%s) - start)) s from a bare root to the window)"
    else
      echo "== run.sh FAILED after $(($(date +%s) - start)) s" >&2
      status=1
    fi
  else
    echo "== scripts/test.sh --build-only in a fresh root"
    if in_root "$root" /bin/bash -c 'cd /src/pellora && scripts/test.sh --build-only'; then
      echo "== test.sh --build-only: built ($(($(date +%s) - start)) s)"
    else
      echo "== test.sh --build-only FAILED after $(($(date +%s) - start)) s" >&2
      status=1
    fi
  fi
  # The next half starts from nothing again.
  unmount_all
done
exit $status
