# Debian packages, sourced by run.sh, test.sh and the benchmarks (bench/).
# Profiling the start-up by instruction counts (bench/instructions.sh).
PROFILE_PACKAGES="valgrind"
# Making faults by machine (scripts/mutants.sh --generate): libclang for Python.
MUTANTS_PACKAGES="python3-clang"
BUILD_PACKAGES="build-essential cmake pkg-config qtbase5-dev qtbase5-dev-tools libqt5x11extras5-dev libxcb1-dev libxcb-xfixes0-dev x11proto-dev fonts-wqy-microhei qttools5-dev qttools5-dev-tools qttranslations5-l10n"
RUN_PACKAGES="xvfb xdotool x11-utils imagemagick xdg-utils hicolor-icon-theme adwaita-icon-theme"
TEST_PACKAGES="openbox locales lintian dpkg-dev libxcb-xkb-dev xvfb xdotool x11-xserver-utils xclip xcompmgr x11-utils imagemagick trayer g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 xmlstarlet zip unzip nsis xz-utils desktop-file-utils xdg-utils file shared-mime-info dbus-daemon python3 libglib2.0-bin xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin hicolor-icon-theme adwaita-icon-theme"
BENCH_PACKAGES="xvfb xdotool sxhkd strace time libxcb-damage0-dev libxcb-xtest0-dev hicolor-icon-theme adwaita-icon-theme copyq keepassxc"
# scripts/fresh-machine.sh, which CI runs.
FRESH_PACKAGES="debootstrap"
