#!/usr/bin/env bash
# Builds Pellora.exe for 64-bit Windows with MinGW-w64 and the cross-built Qt.
#
#   scripts/windows-build.sh [--tests] [BUILD_DIR]     (default BUILD_DIR: build-win)
#
# The Qt archive (../shared/toolchains/qt5.15.8-mingw64.tar.xz beside the
# repository, or $PELLORA_QT_MINGW_ARCHIVE) is unpacked once into
# ${XDG_CACHE_HOME:-~/.cache}/pellora/qt5-mingw and unpacked again only when the
# archive changes. The build folder ends up holding Pellora.exe with every DLL
# and plugin it needs. --tests also builds the programs that tests/windows runs
# under Wine. Compiler warnings fail the build (PELLORA_WERROR=0 lets them pass).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
build=""
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    -h|--help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"; exit 0 ;;
    -*) echo "windows-build: unknown option $arg" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
build=${build:-$repo/build-win}

archive=${PELLORA_QT_MINGW_ARCHIVE:-$repo/../shared/toolchains/qt5.15.8-mingw64.tar.xz}
if [ ! -f "$archive" ]; then
  echo "windows-build: the Qt for MinGW-w64 archive is missing: $archive" >&2
  exit 1
fi
archive=$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres cmake tar xz; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows-build: $tool is missing; install the packages listed in scripts/packages.sh" >&2
    exit 1
  fi
done

# Unpack the toolkit once. The stamp holds the archive's checksum, so a new
# archive replaces the old folder; the lock keeps two builds from unpacking
# into each other.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${XDG_CACHE_HOME:-$home/.cache}/pellora
qt=$cache/qt5-mingw
mkdir -p "$cache"
exec 9>"$cache/qt5-mingw.lock"
flock 9
sum=$(sha256sum "$archive" | cut -d' ' -f1)
if [ "$(cat "$cache/qt5-mingw.stamp" 2>/dev/null)" != "$sum" ] || [ ! -x "$qt/bin/moc" ]; then
  echo "Unpacking $(basename "$archive") into $cache"
  rm -rf "$qt" "$cache/unpack.tmp" "$cache/qt5-mingw.stamp"
  mkdir "$cache/unpack.tmp"
  tar -xJf "$archive" -C "$cache/unpack.tmp"
  mv "$cache/unpack.tmp/qt5-mingw" "$qt"
  rm -rf "$cache/unpack.tmp"
  echo "$sum" >"$cache/qt5-mingw.stamp"
fi
flock -u 9

werror=ON
[ "${PELLORA_WERROR:-1}" = 0 ] && werror=OFF

cmake -S "$repo" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DPELLORA_QT_MINGW="$qt" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=$werror \
  -DPELLORA_BUILD_TESTS=OFF \
  -DPELLORA_WINDOWS_TESTS=$tests
cmake --build "$build" -j"$(nproc)"

echo "Windows build ready: $build/Pellora.exe"
