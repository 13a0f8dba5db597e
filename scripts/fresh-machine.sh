#!/usr/bin/env bash
# Proves the two commands of the README on a machine that has nothing: a
# minimal Debian 12 root (debootstrap --variant=minbase bookworm) gets a clean
# clone of the current commit and runs
#   1. scripts/run.sh, headless (PELLORA_RUN_ONCE=1: the window shows, a
#      screenshot is saved, the script ends);
#   2. in a second fresh root, scripts/test.sh --build-only (its package
#      installation, configure and build).
# Nothing is installed into a root beyond debootstrap's minimal system: the
# scripts install what they need themselves. Only downloads are spared: the
# .deb files this machine's apt keeps (/var/cache/apt/archives) and those the
# roots fetched before ($PELLORA_FRESH_CACHE, default /var/cache/pellora-fresh)
# are linked into a new root's package cache, where debootstrap and apt take a
# file only when its checksum is the mirror's. dpkg in a root skips its fsync
# calls (force-unsafe-io, as Debian's container images do): the root is thrown
# away anyway.
#
# Each step's output lines carry the seconds since the half began, and each
# half says how long it took. Needs root, debootstrap (installed when missing)
# and the network (the Debian mirror apt uses on this machine).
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
. "$repo/scripts/packages.sh"
# shellcheck disable=SC2086
"$repo/scripts/deps.sh" $FRESH_PACKAGES

# The mirror apt uses here: the first Debian main archive in the sources.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
  grep -oE '(https?|file)://[^ ]*/debian/?( |$)' | grep -v security | head -n 1 | tr -d ' ') || true
mirror=${mirror:-http://deb.debian.org/debian}

cache=${PELLORA_FRESH_CACHE:-/var/cache/pellora-fresh}
mkdir -p "$cache"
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

# seed_cache ROOT: the .deb files at hand, linked into ROOT's package cache
# (hard links cost nothing; where they cannot be made, nothing is seeded).
seed_cache() {
  local archives=$1/var/cache/apt/archives dir
  mkdir -p "$archives/partial"
  for dir in "$cache" /var/cache/apt/archives; do
    find "$dir" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$archives" {} + 2>/dev/null || true
  done
}

# keep_downloads ROOT: what ROOT fetched, for the next root.
keep_downloads() {
  find "$1/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -l -n -t "$cache" {} + 2>/dev/null || true
}

# A new minimal root holding a clone of the commit at /src/pellora.
make_root() {
  local root=$1
  echo "== debootstrap $root ($mirror)"
  seed_cache "$root"
  mkdir -p "$root/etc/dpkg/dpkg.cfg.d"
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/pellora-fresh-unsafe-io"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -n 30 "$root.debootstrap.log" >&2; return 1; }
  awk '$1 == "I:" && NF == 4 && $2 == "Retrieving" {got++} $1 == "I:" && NF == 4 && $2 == "Validating" {all++}
    END {printf "== debootstrap: %d packages, %d of them downloaded\n", all, got}' "$root.debootstrap.log"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/src"
  git clone -q --no-hardlinks "$repo" "$root/src/pellora"
  git -C "$root/src/pellora" checkout -q --detach "$commit"
}

mount_root() {
  local root=$1
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
  mount -t tmpfs tmpfs "$root/tmp" && mounted+=("$root/tmp")
}

in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# stamped: each line with the seconds since the half began.
stamped() {
  local line
  while IFS= read -r line; do printf '[%4ds] %s\n' $((SECONDS - start)) "$line"; done
}

status=0
for half in $halves; do
  root=$work/$half
  start=$SECONDS
  make_root "$root" 2>&1 | stamped || { echo "== the root could not be made" >&2; exit 1; }
  mount_root "$root"
  if [ "$half" = run ]; then
    echo "== scripts/run.sh (PELLORA_RUN_ONCE=1) in a fresh root"
    if in_root "$root" /bin/bash -c 'cd /src/pellora && PELLORA_RUN_ONCE=1 scripts/run.sh' 2>&1 | stamped; then
      cp "$root/src/pellora/build/screenshot.png" "$work/../pellora-fresh-screenshot.png" 2>/dev/null || true
      echo "== run.sh: the window showed ($((SECONDS - start)) s from nothing to the window)"
    else
      echo "== run.sh FAILED after $((SECONDS - start)) s" >&2
      status=1
    fi
  else
    echo "== scripts/test.sh --build-only in a fresh root"
    if in_root "$root" /bin/bash -c 'cd /src/pellora && scripts/test.sh --build-only' 2>&1 | stamped; then
      echo "== test.sh --build-only: built ($((SECONDS - start)) s from nothing)"
    else
      echo "== test.sh --build-only FAILED after $((SECONDS - start)) s" >&2
      status=1
    fi
  fi
  keep_downloads "$root"
  # The next half starts from nothing again.
  unmount_all
done
exit $status
