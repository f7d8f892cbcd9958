#!/usr/bin/env bash
# The heap budget from nothing up through one session (start, New, a box,
# a menu, Quit's question, Save as): every budget ends in a message of the
# program's own (or runs the session through) and never in a crash, and a
# picture that was saved is the picture drawn.
#   heap_sweep_test.sh INKM DIST_DIR    prints a table: KB, exit status, what it said, the save
set -u
inkm=$1 dist=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dist/INKM.RES" "$work/"
cd "$work" || exit 1
cat >session.script <<'SCRIPT'
key Alt+N
wait 10
key Enter
wait 100
click 56 96
drag 200 100 300 150
click 200 5
wait 10
key Esc
key Alt+Q
wait 10
key Esc
wait 10
click 70 5
wait 10
click 100 56
wait 10
click 260 86
type T
key Enter
wait 1000
SCRIPT
# The picture the session draws: a 640 x 480 page with the box's outline at
# picture (112, 84)-(212, 134).
pbmmake -black 101 51 | pnmpad -white -left 112 -top 84 -right 427 -bottom 345 >outline.pbm
pbmmake -white 99 49 | pnmpad -black -left 113 -top 85 -right 428 -bottom 346 >inner.pbm
# outline.pbm: black over the box; inner.pbm: white inside it: together the outline.
pamarith -maximum outline.pbm inner.pbm >want.pbm || { echo "FAIL: cannot make the expected picture"; exit 1; }

fail=0
printf '%6s  %6s  %-40s %s\n' KB status said save
for kb in 0 1 2 4 8 16 24 32 48 64 96 128 192 256 320 384 448 512 768 1024 4096; do
    rm -f T.PCX stdout
    ASAN_OPTIONS=detect_leaks=0:exitcode=99 INKM_HEAP_KB=$kb INKM_HOST=script:session.script \
        "$inkm" >stdout 2>stderr
    status=$?
    said=$(grep -v "^ *$" stdout | grep -v "^Inkwellington version\|^Made by\|^Free software\|^Report faults\|black and white painting" | tail -1)
    save=none
    if [ -f T.PCX ]; then
        if pcxtoppm T.PCX 2>/dev/null | ppmtopgm | pamthreshold -simple -threshold 0.5 2>/dev/null |
            pnmtoplainpnm | cmp -s - <(pnmtoplainpnm want.pbm); then save=whole; else save=DAMAGED; fi
    fi
    printf '%6s  %6s  %-40s %s\n' "$kb" "$status" "${said:--}" "$save"
    case "$status" in
        1) [ -n "$said" ] || { echo "FAIL: $kb KB: the program ended without a word"; fail=1; } ;;
        3) ;;
        *) echo "FAIL: $kb KB: exit status $status"; sed -n 1,20p stderr; fail=1 ;;
    esac
    [ "$save" = DAMAGED ] && { echo "FAIL: $kb KB: the saved picture is not the one drawn"; fail=1; }
done
[ $fail = 0 ] && echo "heap sweep: passed"
exit $fail
