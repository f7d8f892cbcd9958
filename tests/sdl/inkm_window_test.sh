#!/usr/bin/env bash
# The paint program itself in the real window (Xvfb, scale 2), driven by
# xdotool as a quick user would:
# - File > Open (Alt+O) with the name typed at once and Enter opens it;
# - a Magnify drag whose moves lie far apart paints every cell between;
# - in Set brush shape a drag that leaves the grid in one move paints the
#   cells up to its edge;
# - File > Save as... with the name typed at once writes the picture, which
#   netpbm decodes to the opened one with the Magnify row painted.
# Exit 77 (skipped) without Xvfb, xdotool or ImageMagick.
#   inkm_window_test.sh INKM DIST_DIR
set -u
inkm=$(realpath "$1") dist=$(realpath "$2")
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x /usr/bin/convert ] || {
    echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }
work=$(mktemp -d)
# Recovery copies of a program ended by a signal stay in the test's folder.
export XDG_STATE_HOME="$work/state"
app_pid=
. "$(dirname "$0")/display.sh"
trap 'kill $app_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
cp "$dist/INKM.RES" .
fail=0
failed() { echo "FAIL: $*"; fail=1; }

# The picture: 320 x 200, white but for a black 16 x 16 square at its top-left.
pbmmake -black 16 16 | pnmpad -white -right 304 -bottom 184 >src.pbm
pnmtopng src.pbm >PIC.PNG

start_display
INKM_SCALE=2 SDL_AUDIODRIVER=dummy "$inkm" >app.out 2>app.err &
app_pid=$!
wait_for_window app.err
sleep 1.5

# Program coordinates; the window shows each program pixel as 2 x 2.
at() { xdotool mousemove --window "$wid" $(($1 * 2)) $(($2 * 2)); sleep 0.2; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.4; }
shot() { import -window "$wid" "$1" 2>/dev/null || failed "no screenshot $1"; }
black() { [ "$(/usr/bin/convert "$1" -format "%[fx:int(255*p{$(($2 * 2)),$(($3 * 2))}.r)]" info:)" = 0 ]; }

# Open: Alt+O, the name, Enter; the picture's corner is at (88, 16).
xdotool key alt+o; sleep 0.8
xdotool type --delay 60 pic.png; sleep 0.2
xdotool key Return; sleep 1.5
shot open.png
for p in "92 20" "93 21" "103 31"; do
    black open.png $p || { failed "typed at once, pic.png did not open (program pixel $p is not black)"; break; }
done

# Magnify (palette button 13 at (56, 224)), a press at window (8, 10): the
# area starts at the window's byte 1, its grid at (40, 62), 4 pixels a cell.
# Along grid row 5 from cell 2 to cell 30 in two moves far apart, then Ok.
click 56 224
click 96 26
sleep 0.5
cell() { echo $((40 + 4 * $1 + 2)) $((62 + 4 * $2 + 2)); }
at $(cell 2 5); xdotool mousedown 1; sleep 0.3
at $(cell 16 5); at $(cell 30 5)
xdotool mouseup 1; sleep 0.3
xdotool key Return; sleep 0.8

# Set brush shape (Extra at (200, 5), Set brush at y 116): its grid has 16 x
# 16 cells of 4 pixels from (64, 106). A press on cell (4, 9), one move far
# out to the right, the release: cells 4 to 15 of row 9 turn black.
click 200 5
click 230 116
sleep 0.5
at $((66 + 16)) $((108 + 36)); xdotool mousedown 1; sleep 0.3
at 400 $((108 + 36))
xdotool mouseup 1; sleep 0.5
shot brush.png
for x in $(seq 4 15); do
    black brush.png $((66 + 4 * x)) $((108 + 36)) || { failed "brush grid cell ($x, 9) not painted"; break; }
done
click 120 186   # Cancel
sleep 0.3

# Save as... (File at (70, 5), Save as at y 56): the name typed at once.
click 70 5
click 120 56
sleep 0.5
xdotool type --delay 60 out.pbm; sleep 0.2
xdotool key Return; sleep 1.5
# Quit: Alt+Q, Ok to "Do you want to quit?".
xdotool key alt+q; sleep 0.8
xdotool key Return
for i in $(seq 100); do kill -0 $app_pid 2>/dev/null || break; sleep 0.1; done
kill -0 $app_pid 2>/dev/null && failed "the program did not end after Alt+Q"
app_pid=

if [ -f OUT.PBM ]; then
    # What must be there: the opened picture with window row 15 (area row 5)
    # black from column 10 to 38 (area cells 2 to 30).
    pbmmake -black 29 1 >row.pbm
    pnmpaste row.pbm 10 15 src.pbm | pnmtoplainpnm >want.txt
    pnmtoplainpnm OUT.PBM >got.txt
    cmp -s want.txt got.txt || failed "OUT.PBM is not the picture with the Magnify row from (10, 15) to (38, 15): $(
        pamcut -top 15 -height 1 -width 48 OUT.PBM | pnmtoplainpnm | tail -1)"
else
    failed "Save as with out.pbm typed at once wrote no OUT.PBM: $(ls)"
fi
grep -E 'ERROR: AddressSanitizer|runtime error:' app.err && failed "a sanitizer reported"
[ $fail = 0 ] && echo "the program in the real window: typed names, Magnify and brush drags as they must be"
exit $fail
