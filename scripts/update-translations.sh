#!/usr/bin/env bash
# Brings the translations (translations/*.ts) up to date with the texts in the
# sources (tr() and the .ui forms under src/): a new text arrives unfinished,
# waiting for its translation; a text the sources no longer hold is dropped.
#
#   scripts/update-translations.sh [--into DIR]
#
# --into DIR updates copies in DIR instead and leaves translations/ alone
# (tests/i18n/check-translations.sh reads such a copy). The build target
# `update_translations` runs this script.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
into=""
case "${1:-}" in
  --into) into=${2:?--into needs a folder} ;;
  "") ;;
  *) echo "update-translations: unknown argument $1" >&2; exit 2 ;;
esac

lupdate=${LUPDATE:-}
for candidate in /usr/lib/qt5/bin/lupdate lupdate-qt5 lupdate; do
  [ -n "$lupdate" ] && break
  lupdate=$(command -v "$candidate" || true)
done
if [ -z "$lupdate" ]; then
  echo "update-translations: lupdate is missing; install qttools5-dev-tools (scripts/packages.sh)" >&2
  exit 1
fi

options=(-silent -locations none -extensions cpp,h,ui -source-language zh_CN)
# Where the copy is checked, the texts that left the sources stay in it,
# marked, so that the check can name them.
[ -z "$into" ] && options+=(-no-obsolete)

for ts in "$repo"/translations/*.ts; do
  target=$ts
  if [ -n "$into" ]; then
    mkdir -p "$into"
    target=$into/$(basename "$ts")
    cp "$ts" "$target"
  fi
  language=$(basename "$ts" .ts)
  "$lupdate" "${options[@]}" -target-language "${language##*_}" "$repo/src" -ts "$target"
done
