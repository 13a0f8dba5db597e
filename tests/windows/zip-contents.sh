#!/usr/bin/env bash
# The zip holds the folder Pellora\ with exactly what the build deployed beside
# Pellora.exe (the build's Pellora.files): nothing missing, nothing more.
#   zip-contents.sh ZIP FILES_LIST
set -u
zip=${1:?usage: zip-contents.sh ZIP FILES_LIST}
list=${2:?usage: zip-contents.sh ZIP FILES_LIST}
expected=$(grep -v '^$' "$list" | sed 's|^|Pellora/|' | LC_ALL=C sort)
actual=$(unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  echo "FAIL: the zip's files differ from the deployed ones (< deployed, > zip):"
  diff <(echo "$expected") <(echo "$actual")
  exit 1
fi
echo "the zip holds the $(wc -l <<<"$actual") deployed files:"
sed 's/^/  /' <<<"$actual"
