#!/usr/bin/env bash
# Packs the Windows build into Pellora-<version>-windows-x64.zip, named after
# the project's version in CMakeLists.txt: one folder, Pellora\,
# holding Pellora.exe with every DLL and plugin it needs. Unzip it anywhere on
# 64-bit Windows and run Pellora.exe; nothing else is installed.
#
#   scripts/package-windows.sh [--no-build] [BUILD_DIR [ZIP]]
#
# BUILD_DIR defaults to build-win (built first with scripts/windows-build.sh
# unless --no-build), ZIP to BUILD_DIR/Pellora-<version>-windows-x64.zip.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build_first=1
args=()
for arg in "$@"; do
  case "$arg" in
    --no-build) build_first=0 ;;
    -h|--help) awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"; exit 0 ;;
    -*) echo "package-windows: unknown option $arg" >&2; exit 2 ;;
    *) args+=("$arg") ;;
  esac
done
build=${args[0]:-$repo/build-win}

if [ "$build_first" = 1 ]; then
  "$repo/scripts/windows-build.sh" "$build"
fi
# The build writes the project's version beside the executable's file list.
if [ ! -s "$build/Pellora.version" ]; then
  echo "package-windows: $build/Pellora.version is missing; build with scripts/windows-build.sh first" >&2
  exit 1
fi
version=$(tr -d '[:space:]' <"$build/Pellora.version")
zip_path=${args[1]:-$build/Pellora-$version-windows-x64.zip}
command -v zip >/dev/null || { echo "package-windows: zip is missing (apt-get install zip)" >&2; exit 1; }

# What the program needs at run time, and nothing else (no config, no build
# files): the executable and the DLLs and plugins that the build copied beside
# it, as listed by the build in Pellora.files. The help page is inside the
# executable.
if [ ! -f "$build/Pellora.files" ]; then
  echo "package-windows: $build/Pellora.files is missing; build with scripts/windows-build.sh first" >&2
  exit 1
fi
mapfile -t files < <(grep -v '^$' "$build/Pellora.files")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/Pellora"
for f in "${files[@]}"; do
  if [ ! -f "$build/$f" ]; then
    echo "package-windows: $build/$f is missing; build with scripts/windows-build.sh first" >&2
    exit 1
  fi
  mkdir -p "$stage/Pellora/$(dirname "$f")"
  cp "$build/$f" "$stage/Pellora/$f"
done
# The executable and DLLs carry no debugging sections in the package.
find "$stage/Pellora" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

mkdir -p "$(dirname "$zip_path")"
zip_path=$(cd "$(dirname "$zip_path")" && pwd)/$(basename "$zip_path")
rm -f "$zip_path"
(cd "$stage" && zip -q -r -9 -X "$zip_path" Pellora)
echo "Windows package: $zip_path"
unzip -l "$zip_path" | tail -n +2
