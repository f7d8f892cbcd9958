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
# outline from picture (10, 10) to (40, 30).
pbmmake -white 64 40 | pnmtopng >"$home/Pictures/Scan 2024 (Final).png"
cp "$home/Pictures/Scan 2024 (Final).png" "$home/elsewhere/--odd name.png"
cat >"$home/box.script" <<'EOF'
wait 1000
click 56 96
drag 98 26 128 46
key Alt+S
wait 100
key Enter
wait 500
EOF
expected() {
    awk 'BEGIN { print "P1"; print "64 40";
                 for (y = 0; y < 40; y++) { l = "";
                     for (x = 0; x < 64; x++) {
                         edge = (x >= 10 && x <= 40 && (y == 10 || y == 30)) || (y >= 10 && y <= 30 && (x == 10 || x == 40));
                         l = l (edge ? "1" : "0") " " }
                     print l } }' | pnmtoplainpnm
}
expected >"$work/want.txt"
chmod -R 777 "$home"
check_saved() {  # FILE WHAT
    if pngtopnm "$1" 2>/dev/null | pnmtoplainpnm >"$work/got.txt" && cmp -s "$work/want.txt" "$work/got.txt"; then :; else
        failed "$2: the saved file is not the picture with the box"; fi
}
run INKM_HOST="script:$home/box.script" "../Pictures/Scan 2024 (Final).png" >"$work/out" 2>&1
check_saved "$home/Pictures/Scan 2024 (Final).png" "relative path"
pbmmake -white 64 40 | pnmtopng >"$home/Pictures/Scan 2024 (Final).png"
run INKM_HOST="script:$home/box.script" "$home/Pictures/Scan 2024 (Final).png" >"$work/out" 2>&1
check_saved "$home/Pictures/Scan 2024 (Final).png" "absolute path"
run INKM_HOST="script:$home/box.script" -- "--odd name.png" >"$work/out" 2>&1
check_saved "$home/elsewhere/--odd name.png" "a name after --"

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
# The user's start-up is New at 100 x 50; Enter takes it. The frame of a
# 100 x 50 picture window is the black row 66 from x 87 to 188.
printf 'wait 500\nkey Enter\nwait 300\nsnap %s/new.pbm\n' "$home" >"$home/new.script"
frame_row() {
    rm -f "$home/new.pbm"
    run INKM_HOST="script:$home/new.script" >"$work/out" 2>"$work/err"
    pamcut -left 87 -top 66 -width 102 -height 1 "$home/new.pbm" 2>/dev/null | pamsumm -sum -brief
}
user="$home/.local/share/inkwellington"
inkm_system=$system
"${as_user[@]}" env HOME="$home" sh -c ". '$system/user-defaults.sh'; inkm_system='$system'; inkm_make_user_copy '$user'" ||
    failed "no user copy made"
put_word "$user/inkm" 42 1
put_word "$user/inkm" 26 100
put_word "$user/inkm" 28 50
[ "$(frame_row)" = 0 ] || failed "the launcher did not run the user's own copy"
# The installed program changes (root's defaults, an upgrade): the user's
# copy is made again from it and keeps the user's block.
put_word "$system/inkm" 26 200
[ "$(frame_row)" = 0 ] || failed "after a change of the installed program the user's defaults are gone"
cmp -s "$user/inkm" "$system/inkm" && failed "the user's copy was not made again"
diff_bytes=$(cmp -l "$user/inkm" "$system/inkm" | awk -v lo="$(inkm_block_offset "$system/inkm")" \
    '$1 <= lo || $1 > lo + 239 { n++ } END { print n + 0 }')
[ "$diff_bytes" = 0 ] || failed "the user's copy differs from the installed program outside the block"
# Another block layout cannot take the user's defaults: the copy is set
# aside, the user is told, everyone's defaults apply (no New dialog).
put_word "$system/inkm" 8 106
[ "$(frame_row)" = 0 ] && failed "a copy whose block does not fit was still run"
grep -q "inkm.old" "$work/err" || failed "the user was not told of the copy set aside"
[ -f "$user/inkm.old" ] && [ ! -e "$user/inkm" ] || failed "the user's copy was not kept as inkm.old"

[ $fail = 0 ] && echo "launcher: options, pictures from anywhere and the user's own defaults passed"
exit $fail
