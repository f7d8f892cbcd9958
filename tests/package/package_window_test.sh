#!/usr/bin/env bash
# The whole story of the package, in a throwaway root (throwaway_root.sh:
# the machine's own packages are never removed or replaced, and what the
# test installs is gone when it ends): apt-get installs it; an
# unprivileged user starts inkwellington on a picture given by its host
# path (spaces, parentheses, capitals) in the real window under Xvfb,
# draws a box with the Box tool through xdotool, quits with Alt+Q and
# answers the save question with Enter (and the overwrite question that
# follows with Enter); netpbm decodes the saved file, which must be the
# picture with exactly that box. A screenshot of the window is kept. Then,
# through the script host, the installed program run by that user: File >
# Open starts in the folder it was started from, and a gallery paste lands
# in the user's own folder. Root's inkminst, with /usr mounted read-only,
# sets the defaults for everyone in /var/lib/inkwellington, and dpkg
# --verify finds the package's files as shipped; a user whose home is a
# tmpfs mounted noexec starts the program all the same, with root's
# defaults. An upgrade keeps root's defaults, and so does one from a
# version that kept them in the installed program; apt-get purge must then
# leave nothing the package installed.
#   package_window_test.sh DEB ARTEFACT_DIR
# Exit 77 (skipped) when not root (installing a package needs it) or when
# no throwaway root can be made here.
set -u
deb=$(realpath "$1") artefacts=$(realpath -m "$2")
[ "$(id -u)" = 0 ] || { echo "SKIP: installing the package needs root"; exit 77; }
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
for tool in Xvfb xdotool setpriv import pngtopnm tmux; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/deps.sh installs it)"; exit 1; }
done
mkdir -p "$artefacts"
here=$(dirname "$(realpath "$0")")
[ -n "${THROWAWAY_ROOT:-}" ] ||
    exec "$here/throwaway_root.sh" --keep "$artefacts" "$(realpath "$0")" "$deb" "$artefacts"
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

work=$(mktemp -d)
chmod 755 "$work"
sock="package$$"
xvfb_pid= app_pid=
cleanup() {
    kill $app_pid $xvfb_pid 2>/dev/null
    T kill-server 2>/dev/null
    umount "$work/noexec-home" /usr 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }
. "$here/../install/inkminst_tmux.sh"

if dpkg -s inkwellington >/dev/null 2>&1; then
    echo "note: the machine's inkwellington $(dpkg-query -W -f='${Version}' inkwellington) is purged in the throwaway root only"
    apt_get purge inkwellington >/dev/null
fi
apt_get install "$deb" >"$work/apt.log" 2>&1 || { echo "FAIL: apt-get install"; cat "$work/apt.log"; exit 1; }
dpkg -L inkwellington >"$work/installed"
# The shared MIME database, rebuilt by its trigger, knows the program's
# MacPaint files by their extension.
grep -qx 'image/x-macpaint:\*\.mac' <(cut -d: -f2,3 /usr/share/mime/globs2) ||
    failed "the MIME database does not take *.mac as image/x-macpaint"
[ "$(command -v inkwellington)" = /usr/bin/inkwellington ] || failed "inkwellington is not on the PATH"

# The user and their picture: white, 64 x 40.
home="$work/home"
mkdir -p "$home/Pictures"
picture="$home/Pictures/My Scan 2024 (Final).png"
pbmmake -white 64 40 | pnmtopng >"$picture"
chmod -R 777 "$home"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
out=$("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" inkwellington --version 2>&1)
[ "$out" = "inkwellington $(dpkg-deb -f "$deb" Version)" ] || failed "--version as a user: $out"
out=$("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" MANPAGER=cat MANWIDTH=80 man inkwellington 2>&1)
grep -q "INKM_DRIVES" <<<"$out" || failed "man inkwellington as a user: $(head -3 <<<"$out")"

for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

# Started from another folder than the picture's, at scale 2.
(cd / && exec "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" INKM_SCALE=2 \
    SDL_AUDIODRIVER=dummy inkwellington "$picture") >"$work/app.out" 2>&1 &
app_pid=$!
wid=
for i in $(seq 100); do wid=$(xdotool search --name Inkwellington 2>/dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1; done
[ -n "$wid" ] || { echo "FAIL: no window"; cat "$work/app.out"; exit 1; }
sleep 1.5
# Window pixels are program pixels times 2. Box is palette button 5 at
# program (40, 80)-(71, 111); the picture's corner is at (88, 16), so the
# box from program (98, 26) to (128, 46) is picture (10, 10)-(40, 30).
xdotool mousemove --window "$wid" 112 192 click 1; sleep 0.5
xdotool mousemove --window "$wid" 196 52; sleep 0.3
xdotool mousedown 1; sleep 0.3
xdotool mousemove --window "$wid" 226 72; sleep 0.2
xdotool mousemove --window "$wid" 256 92; sleep 0.3
xdotool mouseup 1; sleep 0.5
import -window "$wid" "$artefacts/package_window.png" 2>/dev/null || failed "no screenshot"
xdotool key alt+q; sleep 1
import -window "$wid" "$artefacts/package_window_quit.png" 2>/dev/null
xdotool key Return; sleep 1    # "Do you want to save the changes ...?": Yes
xdotool key Return             # "Overwrite existing file?": Ok
for i in $(seq 100); do kill -0 $app_pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $app_pid 2>/dev/null; then failed "the program did not end after Alt+Q"; fi
wait $app_pid 2>/dev/null
app_pid=

"$(dirname "$0")/box_outline.sh" 64 40 10 10 40 30 >"$work/want.txt"
if ! pngtopnm "$picture" 2>/dev/null | pnmtoplainpnm >"$work/got.txt" || ! cmp -s "$work/want.txt" "$work/got.txt"; then
    failed "the saved picture is not the white picture with the box from (10,10) to (40,30)"
    pngtopnm "$picture" 2>/dev/null | pnmtoplainpnm | head -c 600
    cat "$work/app.out"
fi

# File > Open lists the folder the program was started from: its only
# picture is the first entry, and a double click opens it.
as_user_in() { # FOLDER SCRIPT: the installed program as the user, in FOLDER
    (cd "$1" && "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" INKM_HOST="script:$2" inkwellington) \
        >"$work/script.out" 2>&1
}
mkdir -p "$home/Drawings" "$work/snaps" && chmod 777 "$home/Drawings" "$work/snaps"
pbmmake -gray 40 30 | pnmpad -white -right 8 >"$work/here.pbm"
pnmtopng "$work/here.pbm" >"$home/Drawings/HERE.PNG"
printf 'wait 300\nkey Alt+O\nwait 300\nclick 70 86\nclick 70 86\nwait 1000\nsnap %s/opened.pbm\n' "$work/snaps" \
    >"$work/open.script"
as_user_in "$home/Drawings" "$work/open.script"
pamcut -left 88 -top 16 -width 48 -height 30 "$work/snaps/opened.pbm" 2>/dev/null | pnmtoplainpnm >"$work/got.txt"
pnmtoplainpnm "$work/here.pbm" | cmp -s - "$work/got.txt" ||
    failed "File > Open does not start in the folder the program was started from: $(cat "$work/script.out")"
# A box copied and pasted into the gallery (Desk menu, Gallery, Paste, Done).
{
    printf 'wait 300\nkey Alt+N\nwait 10\nkey Enter\nwait 100\n'
    printf 'click 56 96\ndrag 200 100 240 140\nclick 24 32\ndrag 190 90 250 150\nkey Alt+C\nwait 10\n'
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nclick 68 308\nwait 10\nclick 184 308\nwait 10\n'
} >"$work/gallery.script"
as_user_in "$home/Drawings" "$work/gallery.script"
gallery="$home/.local/share/inkwellington/GALLERY.RES"
# An entry is there: the gallery names a BTMP resource, which an empty one
# does not.
if [ -f "$gallery" ] && [ "$(stat -c %u "$gallery")" = 65534 ]; then
    grep -qa "Inkwellington gallery" "$gallery" || failed "GALLERY.RES is no gallery"
    grep -qa "BTMP" "$gallery" || failed "the gallery paste left no BTMP entry in GALLERY.RES"
else
    failed "the gallery paste made no GALLERY.RES of the user's own: $(cat "$work/script.out")"
fi
[ -e "$home/Drawings/GALLERY.RES" ] && failed "the gallery was made in the folder the program was started in"

# --- Root's defaults, /usr as shipped ---
# Root's inkminst with /usr read-only sets new pictures of 100 x 50 and a
# start-up action of New for everyone: root's copy in the state folder
# holds them, and every file of the package is as shipped.
state=/var/lib/inkwellington
prog=/usr/libexec/inkwellington/inkm
[ -d "$state" ] || failed "the package made no $state"
shipped_width=$(block_word "$prog" 26)
if mount --bind /usr /usr && mount -o remount,bind,ro /usr; then
    touch /usr/.writable 2>/dev/null && failed "/usr is not read-only for the test"
else
    failed "/usr could not be mounted read-only"
fi
mkdir -p "$work/root"
inkminst_session root 100 "$work/root" "env -i PATH=/usr/bin:/bin HOME=$work/root TERM=screen LC_ALL=C.UTF-8 inkminst"
umount -l /usr  # (the tmux server, started meanwhile, maps its program from it)
[ "$(block_word "$state/inkm" 26)" = 100 ] || failed "root's inkminst did not set the width in $state/inkm"
[ "$(block_word "$prog" 26)" = "$shipped_width" ] || failed "root's inkminst changed the installed program"
out=$(dpkg --verify inkwellington 2>&1) && [ -z "$out" ] || failed "dpkg --verify after root's inkminst: $out"
# new_is W COMMAND...: the picture that New opens at the start of the
# launcher run by COMMAND (a user's env -i ...) is W pixels wide: the
# frame's bottom row 66 is black from x 87 to 88 + W, then the desktop's
# pattern, half white. The program's stderr is left in $work/err.
printf 'wait 500\nkey Enter\nwait 300\nsnap %s/new.pbm\n' "$work/snaps" >"$work/new.script"
new_is() {
    local w=$1
    shift
    rm -f "$work/snaps/new.pbm"
    (cd / && "$@" INKM_HOST="script:$work/new.script" inkwellington) >"$work/out" 2>"$work/err"
    [ "$(pamcut -left 87 -top 66 -width $((w + 2)) -height 1 "$work/snaps/new.pbm" 2>/dev/null | pamsumm -sum -brief)" = 0 ] &&
        [ "$(pamcut -left $((w + 90)) -top 66 -width 8 -height 1 "$work/snaps/new.pbm" | pamsumm -sum -brief)" != 0 ]
}
as_ann=("${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home")
new_is 100 "${as_ann[@]}" || failed "root's defaults did not reach the user: $(cat "$work/err")"

# --- A home mounted noexec ---
# The user's copy there cannot run: a copy of it in XDG_RUNTIME_DIR runs,
# or without one everyone's program; either way the user is told why and
# gets root's defaults.
mkdir -p "$work/noexec-home" "$work/run"
chown 65534:65534 "$work/run" && chmod 700 "$work/run"
mount -t tmpfs -o noexec,mode=755,uid=65534,gid=65534 noexec-home "$work/noexec-home" ||
    failed "no tmpfs mounted noexec"
while IFS='|' read -r what run want; do
    new_is 100 "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$work/noexec-home" ${run:+XDG_RUNTIME_DIR=$run} ||
        failed "noexec home, $what: the program did not start with root's defaults: $(cat "$work/err")"
    grep -qF "cannot be run there" "$work/err" && grep -qF "$want" "$work/err" ||
        failed "noexec home, $what: not told why: $(cat "$work/err")"
done <<ROWS
a runtime folder|$work/run|running a copy of it in $work/run/inkwellington
no runtime folder||the program for everyone runs instead
ROWS
umount "$work/noexec-home"

# --- Upgrades ---
# A new version (the package with its program grown by a byte, as version
# VERSION+1): root's copy is made again from the new program with root's
# block, and the user's follows.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -R "$deb" "$work/next"
printf '\0' >>"$work/next$prog"
(cd "$work/next" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
sed -i "s/^Version: .*/Version: $version+1/" "$work/next/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/next" "$work/next.deb" >/dev/null
apt_get install "$work/next.deb" >"$work/apt.log" 2>&1 || failed "upgrade: $(cat "$work/apt.log")"
grep -q "carried into the new version" "$work/apt.log" || failed "the upgrade did not say it kept root's defaults"
[ "$(block_word "$state/inkm" 26)" = 100 ] || failed "the upgrade lost root's defaults"
[ "$(outside_block "$state/inkm" "$work/next$prog")" = 0 ] && cmp -s "$prog" "$work/next$prog" ||
    failed "after the upgrade root's copy is not the new program with root's block"
out=$(dpkg --verify inkwellington 2>&1) && [ -z "$out" ] || failed "dpkg --verify after the upgrade: $out"
new_is 100 "${as_ann[@]}" || failed "after the upgrade the user lost root's defaults"
# From a version whose root's inkminst edited the installed program (3.0
# before this layout): going back to the package over a program with
# root's width 120 in it carries them into root's copy.
rm -rf "$state"/*
base=$(block_at "$prog")
printf '\x78\x00' | dd of="$prog" bs=1 seek=$((base + 26)) count=2 conv=notrunc 2>/dev/null
apt_get install --allow-downgrades "$deb" >"$work/apt.log" 2>&1 || failed "install over the old layout: $(cat "$work/apt.log")"
[ "$(block_word "$state/inkm" 26)" = 120 ] || failed "root's defaults in the old installed program were not carried into $state"
out=$(dpkg --verify inkwellington 2>&1) && [ -z "$out" ] || failed "dpkg --verify after the old layout: $out"

# Purge: nothing the package installed is left, nor root's defaults.
apt_get purge inkwellington >"$work/apt.log" 2>&1 || failed "apt-get purge: $(cat "$work/apt.log")"
while read -r path; do
    if [ -d "$path" ]; then
        case "$path" in
            */inkwellington) failed "left behind: the folder $path" ;;
        esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
        failed "left behind: $path"
    fi
done <"$work/installed"
[ -e "$state" ] && failed "left behind: $state"

[ $fail = 0 ] && echo "package: installed, picture opened by its path, box drawn, saved, decoded, Open in the current folder, the user's gallery, root's defaults with /usr read-only and dpkg --verify clean, a noexec home, upgrades, purged: passed"
exit $fail
