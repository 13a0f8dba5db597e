#!/usr/bin/env bash
# Runs Windows programs in a throw-away Wine prefix.
#
#   wine-run.sh PREFIX --create           a new 64-bit prefix (wineboot -i)
#   wine-run.sh PREFIX --remove           stops its wineserver, deletes it
#   wine-run.sh PREFIX COMMAND [ARGS...]  runs COMMAND with the prefix set up,
#                                         then stops every Windows process in it
#
# Mono and Gecko are switched off, so Wine never asks to install them; so is
# winemenubuilder, which would add Wine's menu entries and file associations to
# the Linux desktop of the user running the tests. Wine's own debug output is
# silenced.
#
# Wine takes the Windows languages from the C library's locale, which must
# exist: --create makes zh_CN.UTF-8 and en_US.UTF-8 for the prefix alone
# (LOCPATH), and a test that names its language through LANGUAGE only (as
# clean-env.sh does: Chinese unless the test asks otherwise) gets it as the
# locale of messages, which Wine reads as the user's language.
set -u
if [ $# -lt 2 ]; then
  awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0" >&2
  exit 2
fi
prefix=$1
shift
case "$prefix" in
  /*) ;;
  *) prefix=$PWD/$prefix ;;
esac

export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINEPATH

stop_wine() {
  [ -d "$WINEPREFIX" ] || return 0
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  return 0
}

for tool in wine wineboot wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "wine-run: $tool is missing; install wine and wine64 (scripts/packages.sh)" >&2
    exit 1
  fi
done

case "$1" in
  --create)
    stop_wine
    rm -rf "$WINEPREFIX"
    # Debian's wine64 alone has no 32-bit half: wineboot's one complaint about the
    # syswow64 rundll32 is expected and harmless for 64-bit programs.
    wineboot -i 2>&1 | grep -v 'syswow64\\\\rundll32.exe'
    # Windows opens .txt files with notepad out of the box; Wine 8's prefix has
    # the "txtfile" class but does not map the extension to it.
    wine reg add 'HKCR\.txt' /ve /t REG_SZ /d txtfile /f >/dev/null
    wineserver -w
    mkdir -p "$WINEPREFIX/unix-locales"
    for locale in zh_CN en_US; do
      if ! localedef -i "$locale" -c -f UTF-8 "$WINEPREFIX/unix-locales/$locale.UTF-8"; then
        echo "wine-run: cannot make the locale $locale.UTF-8 (the package locales is missing?)" >&2
        exit 1
      fi
    done
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
      echo "wine-run: wineboot did not create the prefix $WINEPREFIX" >&2
      exit 1
    fi
    echo "Wine prefix ready: $WINEPREFIX ($(wine --version))"
    ;;
  --remove)
    stop_wine
    rm -rf "$WINEPREFIX"
    ;;
  *)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-run: no Wine prefix at $WINEPREFIX (create it with --create)" >&2
      exit 1
    fi
    if [ -d "$WINEPREFIX/unix-locales" ]; then
      export LOCPATH=$WINEPREFIX/unix-locales
      if [ -z "${LC_ALL:-}" ] && [ -z "${LC_MESSAGES:-}" ]; then
        case "${LANGUAGE:-}" in
          zh*) export LC_MESSAGES=zh_CN.UTF-8 ;;
          en*) export LC_MESSAGES=en_US.UTF-8 ;;
        esac
      fi
    fi
    trap stop_wine EXIT
    "$@"
    exit $?
    ;;
esac
