#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Uses apt-get as root and sudo otherwise; runs one apt-get update first
# when the package lists are empty.
set -euo pipefail

# Build and run: compiler, CMake, Ninja, SDL2, libpng, libtiff and giflib (drivers),
# GoogleTest, Google Benchmark; Xlib and XFixes for the desktop's clipboard
# (SDL2 offers text only), libpng also for the pictures it carries.
# Tests: netpbm and ImageMagick (peer decoders), Xvfb and xdotool (the real
# window under test; openbox, a small window manager, because full screen in
# the window test goes through one; x11-utils for xprop and xwininfo: when
# the manager is up, where the window is), xclip (the desktop clipboard seen
# from another program: it reads what Copy offers and offers what Paste
# takes), librsvg2-bin (renders the SVG icon as desktops do), clang
# (fuzzing), strace (a save's system calls: synced before its rename,
# killed in the middle).
# Fonts: FreeType rasterises the DejaVu outline fonts into INKM.RES's bitmap
# fonts at build time.
# The installer: ncurses with wide characters (libncurses-dev) for its text
# screen, tmux to drive it in a real terminal under test.
# Packaging: dpkg-dev (dpkg-shlibdeps, dpkg-buildflags), lintian,
# desktop-file-utils and appstream (validators of the desktop entry and the
# AppStream data), man-db (man --warnings on the manual pages).
# Ghostscript renders the PostScript the program prints; cups, cups-client and
# cups-bsd give the printing test a real print queue (cupsd, lpadmin, lp).
# python3 checks the dithered pictures of the colour test block by block and
# reads the MIME types' extensions; shared-mime-info is the database of those
# extensions; bc does the arithmetic of the colour benchmark.
PACKAGES=(
    g++ cmake ninja-build pkg-config
    libsdl2-dev libpng-dev libtiff-dev libgif-dev libx11-dev libxfixes-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    netpbm imagemagick
    xvfb xdotool x11-apps x11-utils openbox time xclip librsvg2-bin
    clang libclang-rt-14-dev
    strace
    libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
    libncurses-dev tmux
    dpkg-dev lintian desktop-file-utils appstream man-db
    ghostscript cups cups-client cups-bsd
    python3 shared-mime-info bc
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
    "${SUDO[@]}" apt-get update -qq
fi
if ! DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}"; then
    # Stale lists: refresh once and try again.
    "${SUDO[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq "${missing[@]}"
fi
