# The packages, made by CPack from the install rules (cpack -G <generator> in
# the build folder): a .deb on Linux, a zip for Windows (holding one folder,
# Pellora\, with the executable, its DLLs and plugins). The Windows installer
# is made from the same install rules by scripts/package-windows.sh with
# Pellora.nsi. The version is the project's.
set(CPACK_PACKAGE_NAME pellora)
set(CPACK_PACKAGE_VENDOR "The Pellora developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hotkey launcher for files, folders, programs and web addresses")
set(CPACK_PACKAGE_DESCRIPTION "Pellora shows two pads of nine keys, the number keys 1-9 of the main keyboard
and of the keypad. Each key opens a file, folder, program, script or web
address, bound by dropping it on the key; a click on the key or its
system-wide hotkey opens it. Pellora lives in the system tray and keeps its
settings in one small XML file.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Packing needs the program built, not the tests: `install` and cpack build
# nothing themselves (build the Pellora target first).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(PELLORA_PACKAGE_MAINTAINER "Pellora maintainers <maintainers@users.noreply.c-seed-c0f69cac.example>"
  CACHE STRING "The Maintainer of the Debian package")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME Pellora-${PROJECT_VERSION}-windows-x64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX /Pellora)
  set(PELLORA_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/src/resources)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/pellora-installer.nsi.in ${CMAKE_BINARY_DIR}/Pellora.nsi @ONLY)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLORA_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the executable links, found by dpkg-shlibdeps (dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Opening files and web addresses goes through the desktop's opener.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

  # What Debian asks of every package: its copyright and a changelog, under
  # /usr/share/doc/pellora. (string(TIMESTAMP) follows SOURCE_DATE_EPOCH.)
  set(PELLORA_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
  string(TIMESTAMP PELLORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE ${PELLORA_DOC_DIR}/changelog
    "pellora (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}.\n\n"
    " -- ${PELLORA_PACKAGE_MAINTAINER}  ${PELLORA_CHANGELOG_DATE}\n")
  execute_process(COMMAND gzip -9 -n -f ${PELLORA_DOC_DIR}/changelog COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellora RENAME copyright)
  install(FILES ${PELLORA_DOC_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pellora)
endif()

include(CPack)
