#!/usr/bin/env bash
# The installed launcher as a Linux command, and whose defaults it runs:
# --help, --version and unknown options; a picture by a relative or an
# absolute path with spaces, parentheses and capitals, saved back to itself;
# a missing picture told; a user's own copy of the program preferred, made
# again with the user's defaults when the installed program changes, and set
# aside when its defaults cannot be carried over.
#   launcher_test.sh BUILD_DIR VERSION
# The user's part runs as nobody when this runs as root (root has no copy of
# its own: it edits the installed program).
set -u
build=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    echo "FAIL: cmake --install"; cat "$work/install.log"; exit 1; }
launcher="$prefix/bin/inkwellington"
system="$prefix/libexec/inkwellington"
as_user=()
if [ "$(id -u)" = 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: no setpriv to run as a user"; exit 77; }
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
home="$work/home"
mkdir -p "$home" && chmod 777 "$home"
# run [ENV=VALUE...] ARGS...: the launcher as the user, from $home/elsewhere.
run() {
    local envs=()
    while [[ "${1:-}" == *=* ]]; do envs+=("$1"); shift; done
    (cd "$home/elsewhere" && "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" ASAN_OPTIONS=detect_leaks=0 \
        INKM_LOG="$home/log" "${envs[@]}" "$launcher" "$@")
}
fail=0
failed() { echo "FAIL: $*"; fail=1; }

mkdir -p "$home/elsewhere" "$home/Pictures"
chmod -R 777 "$home"

# --- The command line ---
out=$(run --help 2>"$work/err"); status=$?
[ $status = 0 ] || failed "--help: status $status"
for want in "Usage: inkwellington [PICTURE]" "/EMS" "/FUL" "INKM_DRIVES" "XDG_DATA_HOME"; do
    grep -qF -- "$want" <<<"$out" || failed "--help does not tell of $want"
done
[ -s "$work/err" ] && failed "--help wrote to stderr: $(cat "$work/err")"
out=$(run --version 2>&1); status=$?
[ "$status $out" = "0 inkwellington $version" ] || failed "--version: status $status, \"$out\""
out=$(run --frobnicate 2>"$work/err"); status=$?
[ $status = 2 ] || failed "unknown option: status $status, not 2"
grep -q -- "--frobnicate" "$work/err" || failed "unknown option not named on stderr"
[ -z "$out" ] || failed "unknown option wrote to stdout"

# --- A picture from anywhere ---
# A white 64 x 40 picture; the script draws a box on it and saves it (Box is
# palette button 5 at (40, 80); the picture's corner is at (88, 16)): the
# outline from picture (10, 10) to (40, 30). Each row: the argument as typed
# in $home/elsewhere and the file it names.
long="$home/Pictures/A folder whose name is far from 8.3/$(printf 'Long name %.0s' $(seq 16))end.PNG"
cat >"$home/box.script" <<'EOF'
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
        run INKM_HOST="script:$home/box.script" -- "$arg" >"$work/out" 2>&1
    else
        run INKM_HOST="script:$home/box.script" "$arg" >"$work/out" 2>&1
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
printf 'wait 500\nsnap %s/missing.pbm\n' "$home" >"$home/look.script"
run INKM_HOST="script:$home/look.script" "no such picture.png" >"$work/out" 2>&1
white=$(pamcut -left 60 -top 80 -width 280 -height 60 "$home/missing.pbm" 2>/dev/null | pamsumm -mean -brief)
awk -v w="${white:-0}" 'BEGIN { exit !(w > 0.8) }' || failed "a missing picture shows no alert (white share ${white:-none})"

# --- The user's own defaults ---
. "$system/user-defaults.sh"
# put_word FILE OFFSET_IN_BLOCK VALUE: one word of a program file's block.
put_word() {
    local base
    base=$(inkm_block_offset "$1") || { failed "no block in $1"; return; }
    printf "\\x$(printf %02x $(($3 & 255)))\\x$(printf %02x $(($3 >> 8)))" |
        dd of="$1" bs=1 seek=$((base + $2)) count=2 conv=notrunc 2>/dev/null
}
# inkminst over a stand-in installer when the build has none: like the
# installer's F10 it fills the empty "Path to INK.RES" with its folder, and
# it stores a start-up action of New and a new picture of $WIDTH x 50.
if [ ! -e "$system/inkminst" ]; then
    cat >"$system/inkminst" <<'EOF'
#!/bin/sh
. "$(dirname "$0")/user-defaults.sh"
at=$(inkm_block_offset ./inkm) || { echo "Error locating inkm."; exit 0; }
put() { printf "$2" | dd of=./inkm bs=1 seek=$((at + $1)) conv=notrunc 2>/dev/null; }
w=${WIDTH:-100}
put 91 'C:\\INKM\\\000'; put 42 '\001\000'; put 28 '\062\000'
put 26 "$(printf '\\%03o\\%03o' $((w & 255)) $((w >> 8)))"
echo "inkm updated."
EOF
    chmod 755 "$system/inkminst"
fi
cp "$build/packaging/inkminst" "$prefix/bin/inkminst"
# minst [ENV=VALUE...] ARGS...: inkminst as the user.
minst() {
    local envs=()
    while [[ "${1:-}" == *=* ]]; do envs+=("$1"); shift; done
    (cd "$home/elsewhere" &&
        "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" "${envs[@]}" "$prefix/bin/inkminst" "$@" </dev/null)
}
out=$(minst --help); status=$?
[ $status = 0 ] && grep -q "Usage: inkminst" <<<"$out" || failed "inkminst --help: status $status"
minst cat.pcx 2>/dev/null; status=$?
[ $status = 2 ] || failed "inkminst with an argument: status $status, not 2"
# block_word FILE OFFSET: a word of a program file's block.
block_word() {
    local at
    at=$(inkm_block_offset "$1") || return
    dd if="$1" bs=1 skip=$((at + $2)) count=2 2>/dev/null | od -An -tu2 | tr -d ' '
}
# With a start-up action of New, Enter takes the proposed size. A picture
# window W pixels wide has its frame's bottom row 66 (for a depth of 50)
# black from x 87 to 88 + W, and the desktop's pattern, half white, after it.
printf 'wait 500\nkey Enter\nwait 300\nsnap %s/new.pbm\n' "$home" >"$home/new.script"
shows_width() {
    rm -f "$home/new.pbm"
    run INKM_HOST="script:$home/new.script" >"$work/out" 2>"$work/err"
    [ "$(pamcut -left 87 -top 66 -width $(($1 + 2)) -height 1 "$home/new.pbm" 2>/dev/null | pamsumm -sum -brief)" = 0 ] &&
        [ "$(pamcut -left $(($1 + 90)) -top 66 -width 8 -height 1 "$home/new.pbm" | pamsumm -sum -brief)" != 0 ]
}
user="$home/.local/share/inkwellington"
inkm_system=$system
shipped_width=$(block_word "$system/inkm" 26)
[ -L "$user/INKM.RES" ] || failed "the launcher made no folder of the user's own with INKM.RES in it"
[ -e "$user/inkm" ] && failed "the launcher made a copy of the program before inkminst ran"
minst WIDTH=100 >"$work/out" 2>&1
[ -f "$user/inkm" ] || failed "inkminst made no copy of the user's own"
[ "$(block_word "$user/inkm" 26)" = 100 ] || failed "inkminst did not edit the user's copy"
[ "$(block_word "$system/inkm" 26)" = "$shipped_width" ] || failed "a user's inkminst changed the installed program"
inkm_resource_dir_empty "$user/inkm" || failed "the user's \"Path to INK.RES\" did not stay empty"
shows_width 100 || failed "the launcher did not run the user's own copy"
# The installed program changes (root's inkminst, an upgrade): the user's
# copy is made again from it and keeps the user's block.
if [ "$(id -u)" = 0 ]; then
    (cd "$home/elsewhere" && WIDTH=200 "$prefix/bin/inkminst" </dev/null >"$work/out" 2>&1)
    [ "$(block_word "$system/inkm" 26)" = 200 ] || failed "root's inkminst did not edit the installed program"
    inkm_resource_dir_empty "$system/inkm" || failed "root's \"Path to INK.RES\" did not stay empty"
else
    put_word "$system/inkm" 26 200; put_word "$system/inkm" 28 50; put_word "$system/inkm" 42 1
fi
shows_width 100 || failed "after a change of the installed program the user's defaults are gone"
[ "$(block_word "$user/inkm" 26)" = 100 ] || failed "the user's copy lost the user's width"
cmp -s "$user/inkm" "$system/inkm" && failed "the user's copy was not made again"
diff_bytes=$(cmp -l "$user/inkm" "$system/inkm" | awk -v lo="$(inkm_block_offset "$system/inkm")" \
    '$1 <= lo || $1 > lo + 239 { n++ } END { print n + 0 }')
[ "$diff_bytes" = 0 ] || failed "the user's copy differs from the installed program outside the block"
# Another block layout cannot take the user's defaults: the copy is set
# aside, the user is told, everyone's defaults apply.
put_word "$system/inkm" 8 106
shows_width 200 || failed "with a copy whose block does not fit, everyone's defaults did not apply"
grep -q "inkm.old" "$work/err" || failed "the user was not told of the copy set aside"
[ -f "$user/inkm.old" ] && [ ! -e "$user/inkm" ] || failed "the user's copy was not kept as inkm.old"

[ $fail = 0 ] && echo "launcher: options, pictures from anywhere and the user's own defaults passed"
exit $fail
