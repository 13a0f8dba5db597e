# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (POSIX threads
# variant) against a Qt 5 built for it.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DPELLORA_QT_MINGW=/path/to/qt5-mingw
#
# PELLORA_QT_MINGW may also come from the environment. The Qt folder holds the
# Windows libraries and the host (Linux) moc, uic and rcc.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLORA_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLORA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLORA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLORA_MINGW_TRIPLE}-windres)

if(NOT PELLORA_QT_MINGW AND DEFINED ENV{PELLORA_QT_MINGW})
  set(PELLORA_QT_MINGW "$ENV{PELLORA_QT_MINGW}")
endif()
if(NOT PELLORA_QT_MINGW)
  message(FATAL_ERROR "mingw-w64.cmake: set PELLORA_QT_MINGW to the unpacked Qt for MinGW-w64")
endif()
# try_compile projects read this file again: hand them the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PELLORA_QT_MINGW)

# The MinGW runtime DLLs a program built here needs beside it.
set(PELLORA_MINGW_RUNTIME_DIRS
  /usr/lib/gcc/${PELLORA_MINGW_TRIPLE}/12-posix
  /usr/${PELLORA_MINGW_TRIPLE}/lib)

set(CMAKE_FIND_ROOT_PATH /usr/${PELLORA_MINGW_TRIPLE} ${PELLORA_QT_MINGW})
list(APPEND CMAKE_PREFIX_PATH ${PELLORA_QT_MINGW})

# Programs (moc, uic, rcc, windres) are the host's; libraries, headers and
# package files come from the target's folders only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
