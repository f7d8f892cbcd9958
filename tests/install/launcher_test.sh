#!/usr/bin/env bash
# The installed launcher as a Linux command, and whose program and defaults
# it runs: --help, --version and unknown options; a picture by a relative or
# an absolute path with spaces, parentheses and capitals, saved back to
# itself; a missing picture told; File > Open starting in the folder the
# launcher was started from; the gallery kept in the user's own folder;
# each user's own defaults set with the real inkminst (in tmux), not
# reaching another user; root's defaults, kept in root's copy in the state
# folder with the installed program left as installed, reaching a user
# without own defaults and not one with; a user's block of another
# version set aside; a user's folder that cannot be made or that no drive
# reaches falling back to the installed program, with its message; a home
# folder mounted noexec running a copy in XDG_RUNTIME_DIR, or else
# everyone's program, with its message.
#   launcher_test.sh BUILD_DIR VERSION
# Needs root (it runs two users of their own, and root); 77 otherwise.
set -u
build=$1 version=$2
[ "$(id -u)" = 0 ] || { echo "SKIP: running users of its own needs root"; exit 77; }
for tool in setpriv tmux pngtopnm pamcut; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool missing (scripts/deps.sh installs it)"; exit 1; }
done
work=$(mktemp -d)
sock="launcher$$"
. "$(dirname "$0")/inkminst_tmux.sh"
trap 'T kill-server 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    echo "FAIL: cmake --install"; cat "$work/install.log"; exit 1; }
launcher="$prefix/bin/inkwellington"
system="$prefix/libexec/inkwellington"
state="$prefix/var/lib/inkwellington"
fail=0
failed() { echo "FAIL: $*"; fail=1; }

# Two users and root, each with a home in $work/WHO and a folder
# "elsewhere" there to start from.
declare -A uid=([ann]=65534 [bob]=65533 [root]=0)
for who in ann bob root; do
    mkdir -p "$work/$who/elsewhere" "$work/$who/Pictures"
done
mkdir "$work/snaps"
chmod -R 777 "$work/ann" "$work/bob" "$work/snaps"
snaps=$work/snaps
user_of() { echo "$work/$1/.local/share/inkwellington"; }
# as WHO [ENV=VALUE...] COMMAND...: as that user, from $work/WHO/elsewhere
# (or from $start_in).
as() {
    local who=$1 envs=() drop=()
    shift
    while [[ "${1:-}" == *=* ]]; do envs+=("$1"); shift; done
    [ "$who" = root ] || drop=(setpriv --reuid="${uid[$who]}" --regid="${uid[$who]}" --clear-groups)
    (cd "${start_in:-$work/$who/elsewhere}" && "${drop[@]}" env -i PATH=/usr/bin:/bin HOME="$work/$who" \
        ASAN_OPTIONS=detect_leaks=0 INKM_LOG="$work/$who/log" "${envs[@]}" "$@")
}

# --- The command line ---
out=$(as ann "$launcher" --help 2>"$work/err"); status=$?
[ $status = 0 ] || failed "--help: status $status"
for want in "Usage: inkwellington [PICTURE]" "/EMS" "/FUL" "INKM_DRIVES" "XDG_DATA_HOME"; do
    grep -qF -- "$want" <<<"$out" || failed "--help does not tell of $want"
done
[ -s "$work/err" ] && failed "--help wrote to stderr: $(cat "$work/err")"
out=$(as ann "$launcher" --version 2>&1); status=$?
[ "$status $out" = "0 inkwellington $version" ] || failed "--version: status $status, \"$out\""
out=$(as ann "$launcher" --frobnicate 2>"$work/err"); status=$?
[ $status = 2 ] || failed "unknown option: status $status, not 2"
grep -q -- "--frobnicate" "$work/err" || failed "unknown option not named on stderr"
[ -z "$out" ] || failed "unknown option wrote to stdout"

# --- A picture from anywhere ---
# A white 64 x 40 picture; the script draws a box on it and saves it (Box is
# palette button 5 at (40, 80); the picture's corner is at (88, 16)): the
# outline from picture (10, 10) to (40, 30). Each row: the argument as typed
# in $home/elsewhere and the file it names.
home="$work/ann"
long="$home/Pictures/A folder whose name is far from 8.3/$(printf 'Long name %.0s' $(seq 16))end.PNG"
cat >"$work/box.script" <<'EOF'
wait 1000
click 56 96
drag 98 26 128 46
key Alt+S
wait 100
key Enter
wait 500
EOF
"$(dirname "$0")/../package/box_outline.sh" 64 40 10 10 40 30 >"$work/want.txt"
while IFS='|' read -r what arg file; do
    mkdir -p "$(dirname "$file")"
    pbmmake -white 64 40 | pnmtopng >"$file"
    chmod -R 777 "$home"
    if [ "$what" = "a name after --" ]; then
        as ann INKM_HOST="script:$work/box.script" "$launcher" -- "$arg" >"$work/out" 2>&1
    else
        as ann INKM_HOST="script:$work/box.script" "$launcher" "$arg" >"$work/out" 2>&1
    fi
    pngtopnm "$file" 2>/dev/null | pnmtoplainpnm >"$work/got.txt"
    cmp -s "$work/want.txt" "$work/got.txt" || failed "$what: the saved file is not the picture with the box"
done <<EOF
relative path|../Pictures/Scan 2024 (Final).png|$home/Pictures/Scan 2024 (Final).png
absolute path|$home/Pictures/Scan 2024 (Final).png|$home/Pictures/Scan 2024 (Final).png
a name after --|--odd name.png|$home/elsewhere/--odd name.png
a long name in a long folder|$long|$long
EOF

# A missing picture is told in the program's alert (its white box over the
# desktop), not an empty desktop.
printf 'wait 500\nsnap %s/missing.pbm\n' "$snaps" >"$work/look.script"
as ann INKM_HOST="script:$work/look.script" "$launcher" "no such picture.png" >"$work/out" 2>&1
white=$(pamcut -left 60 -top 80 -width 280 -height 60 "$snaps/missing.pbm" 2>/dev/null | pamsumm -mean -brief)
awk -v w="${white:-0}" 'BEGIN { exit !(w > 0.8) }' || failed "a missing picture shows no alert (white share ${white:-none})"

# --- Where the program works ---
# File > Open lists the folder the launcher was started from: the first
# entry there is its only picture, and a double click on it opens it.
opened_here() { # FOLDER WHO [ENV=VALUE...]: started in FOLDER (new), WHO opens its one picture
    local start_in=$1 who=$2
    shift 2
    rm -f "$snaps/opened.pbm"
    mkdir "$start_in" && chmod 777 "$start_in"
    pbmmake -gray 40 30 | pnmpad -white -right 8 >"$work/here.pbm"
    pnmtopng "$work/here.pbm" >"$start_in/HERE.PNG"
    chmod 666 "$start_in/HERE.PNG"
    printf 'wait 300\nkey Alt+O\nwait 300\nclick 70 86\nclick 70 86\nwait 1000\nsnap %s/opened.pbm\n' "$snaps" \
        >"$work/open.script"
    as "$who" INKM_HOST="script:$work/open.script" "$@" "$launcher" >"$work/out" 2>"$work/err"
    pamcut -left 88 -top 16 -width 48 -height 30 "$snaps/opened.pbm" 2>/dev/null | pnmtoplainpnm >"$work/got.txt"
    pnmtoplainpnm "$work/here.pbm" | cmp -s - "$work/got.txt"
}
opened_here "$work/ann/here" ann || failed "File > Open does not start in the folder the launcher was started from"
# Another drive map shows the folder under another path: the copy's
# resource directory follows it at the next start.
opened_here "$work/ann/mapped" ann INKM_DRIVES="C=/;D=$work/ann" ||
    failed "with the user's folder on drive D:, File > Open did not start in the current folder"
[ "$(block_text "$(user_of ann)/inkm" 91 3)" = 'D:\' ] ||
    failed "the resource directory does not follow the drive map"
opened_here "$work/ann/mapped_back" ann || failed "back on drive C:, File > Open did not work"


# The gallery is the user's own: a box copied and pasted into it lands in
# GALLERY.RES of the user's folder, as one BTMP entry. (Desk menu at (20, 5),
# Gallery at y 26; in the gallery Paste (68, 308), Done (184, 308).)
gallery_script=$(
    printf 'wait 300\nkey Alt+N\nwait 10\nkey Enter\nwait 100\n'
    printf 'click 56 96\ndrag 200 100 240 140\nclick 24 32\ndrag 190 90 250 150\nkey Alt+C\nwait 10\n'
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nclick 68 308\nwait 10\nclick 184 308\nwait 10\n'
)
echo "$gallery_script" >"$work/gallery.script"
as ann INKM_HOST="script:$work/gallery.script" "$launcher" >"$work/out" 2>&1
user=$(user_of ann)
if [ -f "$user/GALLERY.RES" ]; then
    "$build/mkres/mkres" --list "$user/GALLERY.RES" >"$work/list" 2>&1
    grep -qE '^ +0  BTMP ' "$work/list" || failed "the user's gallery holds no entry: $(cat "$work/list")"
    [ "$(stat -c %u "$user/GALLERY.RES")" = "${uid[ann]}" ] || failed "the gallery is not the user's own file"
else
    failed "no GALLERY.RES in the user's folder: $(ls -A "$user" 2>&1)"
fi
[ -e "$work/ann/elsewhere/GALLERY.RES" ] && failed "the gallery was made in the folder the program was started in"
[ -e "$system/GALLERY.RES" ] && failed "the gallery was made in the installed folder"

# --- Defaults: the real inkminst in tmux ---
# minst WHO WIDTH: WHO's inkminst_session (inkminst_tmux.sh), from their
# folder "elsewhere"; root's with the installed folder read-only where it
# can be.
minst() {
    local who=$1 drop=""
    [ "$who" = root ] || drop="setpriv --reuid=${uid[$who]} --regid=${uid[$who]} --clear-groups"
    [ "$who" = root ] && [ -n "${read_only_system:-}" ] && drop=$read_only_system
    inkminst_session "$who" "$2" "$work/$who/elsewhere" \
        "$drop env -i PATH=/usr/bin:/bin HOME=$work/$who TERM=screen LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 $prefix/bin/inkminst"
}
# With a start-up action of New, Enter takes the proposed size. A picture
# window W pixels wide has its frame's bottom row 66 (for a depth of 50)
# black from x 87 to 88 + W, and the desktop's pattern, half white, after it.
printf 'wait 500\nkey Enter\nwait 300\nsnap %s/new.pbm\n' "$snaps" >"$work/new.script"
shows_width() { # WHO WIDTH
    rm -f "$snaps/new.pbm"
    as "$1" INKM_HOST="script:$work/new.script" "$launcher" >"$work/out" 2>"$work/err"
    [ "$(pamcut -left 87 -top 66 -width $(($2 + 2)) -height 1 "$snaps/new.pbm" 2>/dev/null | pamsumm -sum -brief)" = 0 ] &&
        [ "$(pamcut -left $(($2 + 90)) -top 66 -width 8 -height 1 "$snaps/new.pbm" | pamsumm -sum -brief)" != 0 ]
}
shipped_width=$(block_word "$system/inkm" 26)
[ -L "$user/INKM.RES" ] && [ -f "$user/inkm" ] || failed "the launcher made no folder of the user's own with a copy"
[ -f "$user/own-defaults" ] && failed "a copy the user never edited is marked as the user's own"

minst ann 100
[ "$(block_word "$user/inkm" 26)" = 100 ] || failed "ann's inkminst did not edit ann's copy"
[ -f "$user/own-defaults" ] || failed "ann's copy is not marked as holding ann's own defaults"
[ "$(block_word "$system/inkm" 26)" = "$shipped_width" ] || failed "a user's inkminst changed the installed program"
shows_width ann 100 || failed "the launcher did not run ann's own copy"
# bob's start-up action is none: his copy's block words tell.
as bob INKM_HOST="script:$work/look.script" "$launcher" >/dev/null 2>&1
[ "$(block_word "$(user_of bob)/inkm" 26)" = "$shipped_width" ] || failed "ann's defaults reached bob"

# Root's inkminst edits root's copy in the state folder: everyone's
# defaults. The installed program stays as installed, even read-only.
# (Root writes whatever the modes say: a read-only bind mount of the
# installed folder, in a mount namespace of root's inkminst alone.)
shipped_sum=$(cksum <"$system/inkm")
if unshare --mount true 2>/dev/null; then
    printf '#!/bin/sh\nmount --bind "%s" "%s" && mount -o remount,bind,ro "%s" && exec "$@"\n' \
        "$system" "$system" "$system" >"$work/read-only-system"
    chmod 755 "$work/read-only-system"
    read_only_system="unshare --mount --propagation private $work/read-only-system"
else
    echo "note: no mount namespace here (unshare --mount): root's inkminst runs with the installed folder writable"
fi
minst root 200
read_only_system=
[ "$(block_word "$state/inkm" 26)" = 200 ] || failed "root's inkminst did not edit root's copy in $state"
[ "$(cksum <"$system/inkm")" = "$shipped_sum" ] || failed "root's inkminst changed the installed program"
[ -f "$state/own-defaults" ] || failed "root's copy is not marked as holding root's defaults"
shows_width bob 200 || failed "root's defaults did not reach bob, who has none of his own"
[ -f "$(user_of bob)/own-defaults" ] && failed "bob's copy is marked as his own"
shows_width ann 100 || failed "root's defaults replaced ann's own"
# ann's copy was made again from root's copy: it differs from the
# installed program only in the block.
[ "$(outside_block "$user/inkm" "$system/inkm")" = 0 ] || failed "ann's copy differs from the installed program outside the block"
# Each copy finds INKM.RES and keeps its gallery in its own folder.
for who in ann bob; do
    [ "$(block_text "$(user_of $who)/inkm" 91 3)" = 'C:\' ] ||
        failed "$who's copy has no resource directory"
done

# ann's own block of another layout version (a copy of an older program)
# cannot be carried into a new installed program: kept as inkm.old, ann is
# told, everyone's defaults apply.
at=$(block_at "$user/inkm")
printf 'h\000' | dd of="$user/inkm" bs=1 seek=$((at + 8)) conv=notrunc 2>/dev/null
minst root 300
shows_width ann 300 || failed "with a block that does not fit, everyone's defaults did not apply"
grep -q "inkm.old" "$work/err" || failed "ann was not told of the copy set aside: $(cat "$work/err")"
[ -f "$user/inkm.old" ] && [ -f "$user/inkm" ] || failed "ann's old copy was not kept as inkm.old"
[ -f "$user/own-defaults" ] && failed "ann's new copy is still marked as her own"

# A pipe where the copy's stamp belongs holds neither the read nor the
# write of it: the launcher runs, the copy is made again, the stamp is a file.
rm -f "$user/inkm.stamp" && mkfifo "$user/inkm.stamp" && chown "${uid[ann]}" "$user/inkm.stamp"
rm -f "$snaps/new.pbm"
as ann INKM_HOST="script:$work/new.script" timeout 20 "$launcher" >"$work/out" 2>"$work/err"
status=$?
[ $status = 3 ] || failed "with a pipe as the copy's stamp the program did not run (status $status): $(cat "$work/err")"
[ -f "$user/inkm.stamp" ] || failed "the pipe in place of the copy's stamp is still there"

# --- A home folder mounted noexec ---
# The user's copy there cannot run (status 126 without a fallback): a copy
# of it in XDG_RUNTIME_DIR runs, keeping the user's folder as its resource
# directory; without a runtime folder that allows it (and is the user's
# own), everyone's program (root's copy) runs. Each row: the case, the runtime folder (mounted
# noexec when its name says so), what stderr must say. Either way the
# defaults are everyone's (a new picture 300 wide).
if unshare --mount true 2>/dev/null; then
    mkdir -p "$work/cara" "$work/cara-run" "$work/cara-run-noexec"
    chown 65532:65532 "$work/cara" "$work/cara-run" "$work/cara-run-noexec"
    # A shared runtime folder where another user made inkwellington/ first:
    # a program there could be anybody's.
    mkdir -p "$work/shared-run/inkwellington" && chmod 1777 "$work/shared-run" && chmod 777 "$work/shared-run/inkwellington"
    while IFS='|' read -r what run want; do
        rm -f "$snaps/new.pbm"
        unshare --mount --propagation private sh -c '
            mount -t tmpfs -o noexec,mode=755,uid=65532,gid=65532 home "$1" &&
                mount -t tmpfs -o noexec,mode=700,uid=65532,gid=65532 run "$1-run-noexec" && shift && exec "$@"' _ \
            "$work/cara" setpriv --reuid=65532 --regid=65532 --clear-groups env -i PATH=/usr/bin:/bin \
            HOME="$work/cara" ASAN_OPTIONS=detect_leaks=0 ${run:+XDG_RUNTIME_DIR=$run} \
            INKM_HOST="script:$work/new.script" sh -c 'cd && exec "$@"' _ "$launcher" >"$work/out" 2>"$work/err"
        status=$?
        [ $status = 3 ] || failed "$what: the program did not run (status $status): $(cat "$work/err")"
        grep -qF "cannot be run there" "$work/err" && grep -qF "$want" "$work/err" ||
            failed "$what: not told why on stderr: $(cat "$work/err")"
        [ "$(pamcut -left 87 -top 66 -width 302 -height 1 "$snaps/new.pbm" 2>/dev/null | pamsumm -sum -brief)" = 0 ] ||
            failed "$what: not everyone's defaults (a new picture 300 wide)"
    done <<EOF
a runtime folder that allows programs|$work/cara-run|running a copy of it in $work/cara-run/inkwellington
a runtime folder mounted noexec|$work/cara-run-noexec|the program for everyone runs instead
a runtime folder whose inkwellington/ is another user's|$work/shared-run|the program for everyone runs instead
no runtime folder||the program for everyone runs instead
EOF
    [ -x "$work/cara-run/inkwellington/inkm" ] || failed "no copy was made in the runtime folder"
else
    echo "note: no mount namespace here (unshare --mount): the noexec home is not tried"
fi

# --- No folder of the user's own: the installed program runs ---
# Installed under a staging root that drive C: stands for, so that the
# installed program finds INKM.RES with C: mapped there; the user's home
# lies outside it. Each row: the case, the environment, the message.
staged="$work/staged"
DESTDIR="$staged" cmake --install "$build" --prefix /opt/ink >"$work/install.log" 2>&1 || {
    echo "FAIL: cmake --install with DESTDIR"; cat "$work/install.log"; exit 1; }
launcher="$staged/opt/ink/bin/inkwellington"
mkdir -p "$staged/locked"
row=0
while IFS='|' read -r what env want; do
    row=$((row + 1))
    rm -rf "$work/ann/.local"
    opened_here "$staged/pics$row" ann INKM_DRIVES="C=$staged" $env || failed "$what: File > Open did not start in the current folder"
    [ "$(grep -c . "$work/err")" = 1 ] && grep -qF "$want" "$work/err" ||
        failed "$what: not told once on stderr: $(cat "$work/err")"
    [ -e "$(user_of ann)/inkm" ] && failed "$what: a copy was made all the same"
done <<EOF
no drive reaches the user's folder||no drive of the drive map (INKM_DRIVES) reaches $work/ann/.local/share/inkwellington
the user's folder cannot be made|XDG_DATA_HOME=$staged/locked|cannot make $staged/locked/inkwellington
EOF

[ $fail = 0 ] && echo "launcher: options, pictures, the current folder, the gallery and whose defaults passed"
exit $fail
