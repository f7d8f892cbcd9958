#!/usr/bin/env bash
# The whole story of the package in the real window: apt-get installs it,
# an unprivileged user starts inkwellington on a picture given by its host
# path (spaces, parentheses, capitals) under Xvfb, draws a box with the Box
# tool through xdotool, quits with Alt+Q and answers the save question with
# Enter (and the overwrite question that follows with Enter); netpbm
# decodes the saved file, which must be the picture with exactly that box.
# A screenshot of the window is kept. Then, through the script host, the
# installed program run by that user: File > Open starts in the folder it
# was started from, and a gallery paste lands in the user's own folder. An
# upgrade keeps the defaults root set; apt-get purge must then leave
# nothing the package installed.
#   package_window_test.sh DEB ARTEFACT_DIR
# Exit 77 (skipped) when not root: installing a package needs it.
set -u
deb=$(realpath "$1") artefacts=$2
[ "$(id -u)" = 0 ] || { echo "SKIP: installing the package needs root"; exit 77; }
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
for tool in Xvfb xdotool setpriv import pngtopnm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/deps.sh installs it)"; exit 1; }
done
mkdir -p "$artefacts"
# One run at a time on this machine: the package is installed system-wide.
exec 9>/var/lock/inkwellington-package-test
flock -w 900 9 || { echo "FAIL: another package test holds the lock"; exit 1; }
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@"; }

work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid= app_pid=
cleanup() {
    kill $app_pid $xvfb_pid 2>/dev/null
    dpkg -s inkwellington >/dev/null 2>&1 && apt_get purge inkwellington >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }

if dpkg -s inkwellington >/dev/null 2>&1; then
    echo "note: replacing the installed inkwellington $(dpkg-query -W -f='${Version}' inkwellington)"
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

# An upgrade (here a reinstall, which dpkg runs as one) keeps the defaults
# root set: the new program is the package's file with root's block.
prog=/usr/libexec/inkwellington/inkm
block_at() { LC_ALL=C grep -obUaP 'INKm\x03\x00\x00\x00\x69\x00' "$1" | head -1 | cut -d: -f1; }
base=$(block_at "$prog")
[ -n "$base" ] || failed "no block in the installed program"
printf '\x64\x00' | dd of="$prog" bs=1 seek=$((base + 26)) count=2 conv=notrunc 2>/dev/null  # new width 100
dd if="$prog" bs=1 skip="$base" count=239 2>/dev/null >"$work/root-block"
apt_get install --reinstall "$deb" >"$work/apt.log" 2>&1 || failed "reinstall: $(cat "$work/apt.log")"
grep -q "carried into the new version" "$work/apt.log" || failed "the upgrade did not say it kept root's defaults"
base=$(block_at "$prog")
cmp -s <(dd if="$prog" bs=1 skip="$base" count=239 2>/dev/null) "$work/root-block" ||
    failed "the upgrade lost the defaults root set"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/libexec/inkwellington/inkm >"$work/shipped"
outside=$(cmp -l "$prog" "$work/shipped" | awk -v lo="$base" '$1 <= lo || $1 > lo + 239 { n++ } END { print n + 0 }')
[ "$outside" = 0 ] || failed "after the upgrade the program differs from the package's outside its block"

# Purge: nothing the package installed is left, nor what an upgrade keeps.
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
[ -e /var/lib/inkwellington ] && failed "left behind: /var/lib/inkwellington"

[ $fail = 0 ] && echo "package: installed, picture opened by its path, box drawn, saved, decoded, Open in the current folder, the user's gallery, purged: passed"
exit $fail
