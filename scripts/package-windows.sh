#!/usr/bin/env bash
# Packs the Windows build, named after the project's version in CMakeLists.txt:
#   Pellora-<version>-windows-x64.zip        one folder, Pellora\, holding
#       Pellora.exe with every DLL and plugin it needs (CPack's ZIP generator,
#       from the install rules). Unzip it anywhere on 64-bit Windows and run
#       Pellora.exe; nothing else is installed.
#   Pellora-<version>-windows-x64-setup.exe  an installer (NSIS) of the same
#       files, for the current user without administrator rights: into
#       %LOCALAPPDATA%\Programs\Pellora, with a Start menu shortcut and an
#       uninstaller in the user's list of programs. /S installs silently.
#
#   scripts/package-windows.sh [--no-build] [BUILD_DIR [OUT_DIR]]
#
# BUILD_DIR defaults to build-win (built first with scripts/windows-build.sh
# unless --no-build), OUT_DIR to BUILD_DIR. Needs zip and makensis (Debian's
# nsis).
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
build=$(cd "$build" && pwd)
for f in Pellora.version CPackConfig.cmake Pellora.nsi; do
  if [ ! -s "$build/$f" ]; then
    echo "package-windows: $build/$f is missing; build with scripts/windows-build.sh first" >&2
    exit 1
  fi
done
for tool in zip makensis; do
  command -v $tool >/dev/null || { echo "package-windows: $tool is missing (scripts/packages.sh)" >&2; exit 1; }
done
version=$(tr -d '[:space:]' <"$build/Pellora.version")
out=${args[1]:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The zip.
(cd "$build" && cpack -G ZIP -B "$out" --config "$build/CPackConfig.cmake" >/dev/null)
rm -rf "$out/_CPack_Packages"
zip_path=$out/Pellora-$version-windows-x64.zip
echo "Windows package: $zip_path"
unzip -l "$zip_path" | tail -n +2

# The installer: the same install rules, stripped, into a folder of its own;
# NSIS takes the files from there and the uninstaller removes exactly these.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/files" --strip >/dev/null
# $INSTDIR is NSIS's own variable, written as it is.
# shellcheck disable=SC2016
(
  cd "$stage/files"
  find . -type f | sed 's|^\./||' | LC_ALL=C sort >"$stage/list"
  while read -r f; do
    dir=$(dirname "$f")
    [ "$dir" = . ] && dir="" || dir="\\${dir//\//\\}"
    printf 'SetOutPath "$INSTDIR%s"\nFile "%s"\n' "$dir" "$stage/files/$f"
  done <"$stage/list" >"$stage/files.nsh"
  while read -r f; do printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"; done <"$stage/list" >"$stage/uninstall.nsh"
  find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r |
    while read -r d; do printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"; done >>"$stage/uninstall.nsh"
)
setup=$out/Pellora-$version-windows-x64-setup.exe
makensis -V2 -DOUT_FILE="$setup" -DSTAGE_NSH="$stage" "$build/Pellora.nsi"
echo "Windows installer: $setup"
