#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Uses apt-get as root and sudo otherwise; runs one apt-get update first
# when the package lists are empty. While another package manager holds
# dpkg's or apt's lock (unattended-upgrades, another apt-get), it says so
# and waits for it, up to 10 minutes.
set -euo pipefail

# Build and run: compiler, CMake, Ninja, SDL2, libpng, libtiff and giflib (drivers),
# GoogleTest, Google Benchmark; Xlib and XFixes for the desktop's clipboard
# (SDL2 offers text only), libpng also for the pictures it carries.
# Tests: netpbm and ImageMagick (peer decoders), Xvfb and xdotool (the real
# window under test; openbox, a small window manager, because full screen in
# the window test goes through one; x11-utils for xprop and xwininfo: when
# the manager is up, where the window is; libXtst and libXdamage for the
# benchmark that moves the pointer over the window and counts its frames),
# xclip (the desktop clipboard seen from another program: it reads what
# Copy offers and offers what Paste takes), librsvg2-bin (renders the SVG
# icon as desktops do), clang (fuzzing), strace (a save's system calls:
# synced before its rename,
# killed in the middle).
# Fonts: FreeType rasterises the DejaVu outline fonts into INKM.RES's bitmap
# fonts at build time.
# The installer: ncurses with wide characters (libncurses-dev) for its text
# screen, tmux to drive it in a real terminal under test.
# Packaging: dpkg-dev and debhelper (dpkg-buildpackage over debian/; the
# source package's build dependencies are all in this list, libcups2-dev
# among them), lintian, desktop-file-utils and appstream (validators of the
# desktop entry and the AppStream data), man-db (man --warnings on the
# manual pages).
# Ghostscript renders the PostScript the program prints; cups, cups-client and
# cups-bsd give the printing test a real print queue (cupsd, lpadmin, lp),
# cups-filters its driver queue (the Generic PDF printer and the filters that
# convert a PostScript job for it). libcups2-dev: the printer ports print to
# the print service's queues through libcups.
# python3 checks the dithered pictures of the colour test block by block and
# reads the MIME types' extensions; shared-mime-info is the database of those
# extensions; bc does the arithmetic of the colour benchmark.
PACKAGES=(
    g++ cmake ninja-build pkg-config
    libsdl2-dev libpng-dev libtiff-dev libgif-dev libx11-dev libxfixes-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    netpbm imagemagick
    xvfb xdotool x11-apps x11-utils openbox time libxtst-dev libxdamage-dev xclip librsvg2-bin
    clang libclang-rt-14-dev
    strace
    libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
    libncurses-dev tmux
    dpkg-dev debhelper lintian desktop-file-utils appstream man-db
    ghostscript cups cups-client cups-bsd cups-filters libcups2-dev
    python3 shared-mime-info bc
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

# The process holding one of the package manager's locks, if any.
lock_holder() {
    lslocks -n -r -o PID,COMMAND,PATH 2>/dev/null |
        awk '$3 ~ "^/var/lib/(dpkg/lock|dpkg/lock-frontend|apt/lists/lock)$" {
                 print $2 " (process " $1 ")"; exit }'
}
# apt-get ARGS..., once no other package manager holds a lock (apt-get
# update fails at once on a held lock; an install waits for dpkg's lock
# itself, for the moment between the check and the install).
deadline=$((SECONDS + 600))
apt_get() {
    local holder told=
    while holder=$(lock_holder) && [ -n "$holder" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "deps.sh: $holder still holds the package manager's lock after 10 minutes; giving up" >&2
            exit 100
        fi
        [ -n "$told" ] || echo "deps.sh: $holder holds the package manager's lock; waiting for it (up to 10 minutes)" >&2
        told=1
        sleep 2
    done
    DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=$((deadline - SECONDS)) "$@"
}

if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
    apt_get update -qq
fi
if ! apt_get install -y -qq "${missing[@]}"; then
    # Stale lists: refresh once and try again.
    apt_get update -qq
    apt_get install -y -qq "${missing[@]}"
fi
