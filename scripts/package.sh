#!/usr/bin/env bash
# Builds the Debian package of the installed tool with CPack into
# build-package/ (or $PACKAGE_BUILD_DIR): zekuToolSV, its launcher, the
# studio, the OBS set-up's command line (obssetup) and the simulated OBS
# server in /usr/bin, the working-folder template in
# /usr/share/zekuToolSV, the desktop entry and the icons. The dependencies on
# the Debian runtime libraries are worked out by dpkg-shlibdeps.
# Install it with: sudo apt-get install ./build-package/zekutoolsv_*.deb
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${PACKAGE_BUILD_DIR:-$here/build-package}"
echo "== パッケージ用にビルドしています (building into $build)"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEKU_BUILD_TESTS=OFF -DZEKU_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" --target zekuToolSV zekuStudio zekuToolSV-launcher obssetup simobs
echo "== Debianパッケージを作っています (running CPack)"
# The install step does not build everything first (the option above): only
# the programs it installs, built just now.
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/*.deb | head -n1)"
echo "== できました (package): $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
