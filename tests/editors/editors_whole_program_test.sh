#!/usr/bin/env bash
# The brush and pattern editors and the gallery in the whole program: a
# stroke of the largest brush, a box filled with an edited pattern, brush
# and pattern sets and the gallery across a restart, and their files kept
# whole when a write fails part-way (strace; 77 when it cannot trace).
#   editors_whole_program_test.sh INKM DIST_DIR MKRES
set -u
inkm=$(realpath "$1") dist=$(realpath "$2") mkres=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$dist/INKM.RES" .
export ASAN_OPTIONS=detect_leaks=0
fail=0
failed() { echo "FAIL: $*"; fail=1; }
# Runs the program over the script given on stdin; the script's end ends it (status 3).
run() {
    cat >run.script
    INKM_HOST=script:run.script timeout -k 5 60 "$@" "$inkm" >out 2>err
    local status=$?
    [ $status = 3 ] || failed "exit status $status: $(tail -3 err)"
}
# Plain PBM pixels of a region of a snapshot, one row a line ('1' black).
region() { pamcut -left "$2" -top "$3" -width "$4" -height "$5" "$1" | pnmtoplainpnm | tail -n +3 | tr -d ' \n' | fold -w "$4"; }

# Coordinates: the Extra menu at (200, 5) with Edit fill at y 26 and Set
# brush at y 116; the Desk menu at (20, 5) with Gallery at y 26. Set brush
# shape: brush k at (72 + 24k, 88), its grid cells from (66, 108) 4 apart,
# Ok (80, 186), Load (200, 186), Save (256, 186). Edit patterns: Ok (88, 210),
# Edit (200, 210), Save (264, 210), Load (320, 210); its Edit fill: Clear
# (256, 236), Invert (316, 236), Ok (136, 236), cells from (126, 146) 8
# apart. The file selector's name field at (238, 86). The gallery: Paste
# (68, 308), Copy (128, 308), Done (184, 308).
new_picture='key Alt+N
wait 10
key Enter
wait 100'
choose() { printf 'click 238 86\ntype %s\nkey Enter\nwait 10\n' "$1"; }

# --- The largest brush (5, the round blob 12 across) stamped along a stroke.
run <<EOF2
$new_picture
click 200 5
wait 10
click 230 116
wait 10
click 192 88
click 80 186
wait 10
click 56 160
drag 200 200 260 230 steps 1
wait 10
snap stroke.pbm
EOF2
# The blob's rows as the brush table has them: first and last pixel.
spans=(5:6 3:8 2:9 1:10 1:10 0:11 0:11 1:10 1:10 2:9 3:8 5:6)
{
    echo "P1 12 12"
    for s in "${spans[@]}"; do
        for x in $(seq 0 11); do
            if [ "$x" -ge "${s%:*}" ] && [ "$x" -le "${s#*:}" ]; then printf '1 '; else printf '0 '; fi
        done
        echo
    done
} >blob.pbm
# The stroke's points (pasted with netpbm's -and, as its white is 1): the
# press, then a step along x each time, y
# following the running error (half the major delta to start).
pbmmake -white 100 60 >want.pbm
x=200 y=200 err=30
points="$x,$y"
for _ in $(seq 60); do
    x=$((x + 1)) err=$((err + 30))
    [ $err -gt 60 ] && { err=$((err - 60)); y=$((y + 1)); }
    points="$points $x,$y"
done
for p in $points; do
    pnmpaste -and blob.pbm $((${p%,*} - 190)) $((${p#*,} - 190)) want.pbm >next.pbm && mv next.pbm want.pbm
done
[ "$y" = 230 ] || failed "the test's own path ends at y $y, not 230"
if [ -f stroke.pbm ]; then
    [ "$(region stroke.pbm 190 190 100 60)" = "$(region want.pbm 0 0 100 60)" ] ||
        failed "the stroke is not the blob stamped along its path"
else
    failed "no stroke snapshot"
fi

# --- Pattern 0 edited into a diagonal (cell (c, c) of each row c) and a
# filled box drawn with it: inside its frame pixel (x, y) is black exactly
# when x mod 8 = y mod 8 (the picture window starts at (88, 16), so picture
# and screen tile alike).
{
    echo "$new_picture"
    printf 'click 200 5\nwait 10\nclick 230 26\nwait 10\nclick 200 210\nwait 10\nclick 256 236\n'
    for c in 0 1 2 3 4 5 6 7; do echo "click $((126 + 8 * c)) $((146 + 8 * c))"; done
    printf 'click 136 236\nwait 10\nclick 88 210\nwait 10\n'
    printf 'click 24 96\ndrag 200 100 280 160\nwait 10\nsnap box.pbm\n'
} | run
want=$(for y in $(seq 104 156); do
    for x in $(seq 204 276); do [ $((x % 8)) = $((y % 8)) ] && printf 1 || printf 0; done
    echo
done)
if [ -f box.pbm ]; then
    [ "$(region box.pbm 204 104 73 53)" = "$want" ] || failed "the box is not filled with the edited pattern"
else
    failed "no box snapshot"
fi

# --- A brush set and a pattern set saved (under typed names with other
# extensions), then, after a restart, loaded and saved again: the same bytes.
{
    echo "$new_picture"
    printf 'click 200 5\nwait 10\nclick 230 116\nwait 10\nclick 120 88\nclick %s\nclick 256 186\n' "$((66 + 4 * 13)) $((108 + 4 * 14))"
    choose SET.TXT
    printf 'click 80 186\nwait 10\n'
    printf 'click 200 5\nwait 10\nclick 230 26\nwait 10\nclick 80 172\nclick 200 210\nwait 10\nclick 316 236\nclick 136 236\nwait 10\nclick 264 210\n'
    choose PAT
    printf 'click 88 210\nwait 10\n'
} | run
[ -f SET.BRS ] && [ ! -e SET.TXT ] || failed "the brush set is not SET.BRS: $(ls)"
[ -f PAT.PTN ] || failed "the pattern set is not PAT.PTN: $(ls)"
"$mkres" --list SET.BRS >list 2>&1 || failed "mkres --list SET.BRS: $(cat list)"
grep -qx 'description "Inkwellington brush set"' list || failed "SET.BRS: $(cat list)"
grep -qE '^ +0  BRSH +0 +288$' list || failed "SET.BRS entries: $(cat list)"
"$mkres" --list PAT.PTN >list 2>&1 || failed "mkres --list PAT.PTN: $(cat list)"
grep -qx 'description "Inkwellington pattern set"' list || failed "PAT.PTN: $(cat list)"
grep -qE '^ +0  PTRN +0 +304$' list || failed "PAT.PTN entries: $(cat list)"
{
    echo "$new_picture"
    printf 'click 200 5\nwait 10\nclick 230 116\nwait 10\nclick 200 186\n'
    choose SET.BRS
    printf 'click 256 186\n'
    choose AGAIN
    printf 'click 80 186\nwait 10\n'
    printf 'click 200 5\nwait 10\nclick 230 26\nwait 10\nclick 320 210\n'
    choose PAT.PTN
    printf 'click 264 210\n'
    choose AGAIN
    printf 'click 88 210\nwait 10\n'
} | run
cmp -s SET.BRS AGAIN.BRS || failed "the brush set loaded after a restart saves other bytes"
cmp -s PAT.PTN AGAIN.PTN || failed "the pattern set loaded after a restart saves other bytes"
# The sets hold the edits, not the defaults: brush 2 has pixel (13, 14) (bit
# 0x80 >> 5 of the second byte of its row 14), pattern 19 is inverted.
"$mkres" --extract SET.BRS BRSH 0 brushes.bin >/dev/null 2>&1 || failed "no BRSH 0 in SET.BRS"
[ "$(od -An -tu1 -j $((2 * 36 + 4 + 2 * 14 + 1)) -N1 brushes.bin | tr -d ' ')" = 4 ] ||
    failed "brush 2 of the set lacks pixel (13, 14)"
"$mkres" --extract PAT.PTN PTRN 0 patterns.bin >/dev/null 2>&1 || failed "no PTRN 0 in PAT.PTN"
# Pattern 19 of the grey ramp is AA 55 AA 55 AA 55 AA 55.
[ "$(od -An -tu1 -j $((19 * 8)) -N8 patterns.bin | tr -s ' ' | sed 's/^ //')" = "85 170 85 170 85 170 85 170" ] ||
    failed "pattern 19 of the set is not the inverted AA 55"

# --- The clipboard through the gallery across a restart: a box drawn and
# copied, pasted into the gallery; after a restart copied out and pasted
# into the picture: the same pixels.
{
    echo "$new_picture"
    printf 'click 56 96\ndrag 200 100 240 140\nclick 200 5\nwait 10\nclick 230 86\nwait 10\nclick 56 64\ndrag 195 95 245 145\n'
    printf 'click 24 32\ndrag 190 90 250 150\nkey Alt+C\nwait 10\nsnap copied.pbm\n'
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nclick 68 308\nwait 10\nclick 184 308\nwait 10\n'
} | run
[ -f GALLERY.RES ] || failed "no GALLERY.RES: $(ls)"
"$mkres" --list GALLERY.RES >list 2>&1 || failed "mkres --list GALLERY.RES: $(cat list)"
grep -qx 'description "Inkwellington gallery"' list || failed "GALLERY.RES: $(cat list)"
grep -qE '^ +0  BTMP +0 +[0-9]+  61x61$' list || failed "GALLERY.RES entries: $(cat list)"
{
    echo "$new_picture"
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nclick 128 308\nwait 10\nclick 184 308\nwait 10\n'
    printf 'key Alt+V\nwait 10\nclick 500 400\nwait 10\nsnap pasted.pbm\n'
} | run
if [ -f copied.pbm ] && [ -f pasted.pbm ]; then
    # The box's frame is in it: not a white square that any paste would match.
    region copied.pbm 191 91 59 59 | grep -q 1 || failed "the copied region shows no box"
    [ "$(region pasted.pbm 89 17 59 59)" = "$(region copied.pbm 191 91 59 59)" ] ||
        failed "the image copied out of the gallery after a restart is not the one pasted into it"
else
    failed "no gallery snapshots"
fi

# --- A write that fails part-way, or a program killed there, leaves the old
# gallery and the old brush set as they were, and nothing beside them: each
# write into the new file is made to fail in turn, then to kill.
if ! strace -o /dev/null true 2>/dev/null; then
    echo "skipped: strace cannot trace here"
    [ $fail = 0 ] && exit 77
    exit $fail
fi
gallery_paste=$(
    echo "$new_picture"
    printf 'click 56 96\ndrag 300 100 330 120\nclick 24 32\ndrag 290 90 340 130\nkey Alt+C\nwait 10\n'
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nclick 68 308\nwait 10\nclick 184 308\nwait 10\n'
)
brush_save=$(
    echo "$new_picture"
    printf 'click 200 5\nwait 10\nclick 230 116\nwait 10\nclick %s\nclick 256 186\n' "$((66 + 4 * 1)) $((108 + 4 * 1))"
    choose SET
    printf 'key Enter\nwait 10\nclick 80 186\nwait 10\n'
)
for what in GALLERY.RES SET.BRS; do
    [ $what = GALLERY.RES ] && script=$gallery_paste || script=$brush_save
    cp $what ORIGINAL
    echo "$script" | run strace -f -y -o trace -e trace=write
    cmp -s $what ORIGINAL && failed "$what: the change itself wrote nothing"
    # The writes into the new file, by their place among all writes.
    nths=$(grep -E '^[0-9]+ +write\(' trace | grep -n '' | grep "write([0-9]*<$work/#" | cut -d: -f1)
    [ -n "$nths" ] || failed "$what: no write into a new file traced"
    for nth in $nths; do
        for how in error=ENOSPC signal=KILL; do
            cp ORIGINAL $what
            echo "$script" >run.script
            { INKM_HOST=script:run.script timeout -k 5 60 strace -f -o trace -e trace=write \
                -e inject=write:$how:when=$nth "$inkm" >out 2>err; } 2>/dev/null
            grep -qE 'INJECTED|killed by SIGKILL' trace || failed "$what: write $nth was not made to fail ($how)"
            cmp -s $what ORIGINAL || failed "$what: changed by a change whose write $nth failed ($how)"
            left=$(ls -A | grep -v -E '^(INKM\.RES|GALLERY\.RES|[A-Z]+\.(BRS|PTN)|ORIGINAL|out|err|trace|run\.script|.*\.(pbm|bin)|list)$')
            [ -z "$left" ] || failed "$what: write $nth failed ($how), left $left"
        done
    done
    cp ORIGINAL $what
done

[ $fail = 0 ] || exit 1
echo "editors in the whole program: passed"
