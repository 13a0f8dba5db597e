#!/usr/bin/env bash
# Removes the pellora package when tst_install installed it and could not
# remove it itself (its marker file is still there).
#   remove-installed.sh PACKAGE_DIR
set -u
marker=${1:?usage: remove-installed.sh PACKAGE_DIR}/installed-by-test
[ -e "$marker" ] || exit 0
echo "tst_install left the pellora package installed; removing it"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 remove -y -qq pellora || exit 1
# A file beside the program that was not there before the test.
grep -qx "remove /usr/bin/config" "$marker" && rm -f /usr/bin/config
rm -f "$marker"
