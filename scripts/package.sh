#!/usr/bin/env bash
# Builds the Debian package: a build without tests or sanitizers under
# /usr, with Debian's hardening flags, made into a .deb by CPack.
#   scripts/package.sh [BUILD_DIR]     (default build-deb)
# Prints the package's path last.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=$(realpath -m "${1:-$here/build-deb}")
"$here/scripts/deps.sh"
cppflags=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKM_TESTS=OFF \
          -DINKM_SANITIZE=OFF -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$build" --target package -- -j"$(nproc)" >"$build/package.log" 2>&1 ||
    { cat "$build/package.log"; exit 1; }
ls "$build"/inkwellington_*.deb
