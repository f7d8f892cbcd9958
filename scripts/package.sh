#!/usr/bin/env bash
# Builds the Debian source and binary packages (debian/) of the commit
# checked out, with dpkg-buildpackage in a clean clone: what is not
# committed is not in them.
#   scripts/package.sh [OUT_DIR]     (default build-deb)
# OUT_DIR holds the clone (src/) and what dpkg-buildpackage makes beside
# it: inkwellington_VERSION.dsc and .tar.xz, inkwellington_VERSION_ARCH.deb,
# .changes and .buildinfo, build.log. Prints the .deb's path last.
# DEB_BUILD_OPTIONS is passed on (default parallel=NPROC).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out=$(realpath -m "${1:-$here/build-deb}")
# The build dependencies of debian/control: deps.sh installs them (and the
# rest of the project's packages) when one is missing.
(cd "$here" && dpkg-checkbuilddeps 2>/dev/null) || "$here/scripts/deps.sh"
commit=$(git -C "$here" rev-parse --verify -q HEAD) ||
    { echo "package.sh: $here is no git checkout with a commit to build" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
git clone -q --no-checkout "$here" "$out/src"
git -C "$out/src" checkout -q --detach "$commit"
# No compiler cache: the package is built from its sources alone.
(cd "$out/src" &&
    env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
        DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
        dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 ||
    { tail -60 "$out/build.log"; echo "package.sh: dpkg-buildpackage failed (all of it in $out/build.log)" >&2; exit 1; }
ls "$out"/inkwellington_*.deb
