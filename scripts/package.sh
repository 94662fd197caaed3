#!/usr/bin/env bash
# Builds the Debian package of vorShell into build-deb/ (installs what is missing first) and
# prints its path. Install it with: sudo apt install ./build-deb/vorshell_*.deb
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build-deb}
# Installed under /usr, without the tests and benchmarks, with Debian's hardening flags.
export VORSHELL_CONFIGURE_ARGS="-DCMAKE_INSTALL_PREFIX=/usr -DVORSHELL_TESTS=OFF -DVORSHELL_BENCH=OFF"
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
  CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  export CFLAGS CXXFLAGS LDFLAGS
fi
source "$top/scripts/bootstrap.sh"
rm -f "$BUILD_DIR"/vorshell_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/vorshell_*.deb
