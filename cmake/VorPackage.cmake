# `cpack -G DEB` in a build folder configured with CMAKE_INSTALL_PREFIX=/usr makes the Debian
# package of what `cmake --install` puts in place (scripts/package.sh does both).
set(CPACK_PACKAGE_NAME vorshell)
set(CPACK_PACKAGE_VENDOR "vorShell developers")
set(CPACK_PACKAGE_CONTACT "vorShell developers <vorshell@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dial, text and manage mobile phones from the desktop")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vorshell)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL vorshell)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; the generator puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vorShell dials numbers through a phone and follows the call, sends text
messages in parts, installs applications, opens a phone's files in PC
applications and writes them back, picks contacts from the phonebooks of
every phone, and browses PC and phone folders. It comes with sample phone
images, so it can be tried without a phone; it also opens tel:, sms: and
callto: links.")
# Dependencies come from the libraries the programs link (dpkg-shlibdeps); the module and the
# suite's libraries are our own, found in their private folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the package's staging folder, so the folder is given relative to it.
string(REGEX REPLACE "^/+" "" staged_prefix "${CMAKE_INSTALL_PREFIX}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${staged_prefix}${VORSHELL_INSTALL_PRIVATE_LIBDIR}")
# The host opens PC files with the desktop's opener, a program rather than a library.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Android phones are reached through the adb client, run as a program.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "adb")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
