#!/usr/bin/env bash
# The SDL host for real: under Xvfb, xdotool moves and clicks and types, the
# program side must see it, and a screenshot must show the frame buffer
# scaled by 2 with the pointer composited. Exit 77 (skipped) without Xvfb.
set -u
. "$(dirname "$0")/session.sh" "$1"

fail=0
# A one-bit screen needs no GPU: no GL library or DRI driver is ever mapped
# (under a memory limit the GL driver is what crashed the window).
gl=$(grep -oE '[^/ ]*(libGL|_dri)[^/ ]*\.so[^ ]*' "/proc/$probe_pid/maps" | sort -u | tr '\n' ' ')
[ -z "$gl" ] || { echo "FAIL: the window loaded GL: $gl"; fail=1; }
# Window pixels are program pixels times 2.
xdotool mousemove --window "$wid" 300 220; sleep 0.3
xdotool click 1; sleep 0.3
xdotool mousemove --window "$wid" 302 222; sleep 0.3
shot "$work/shot.png"

# A quick stroke: the press at program (200, 200), two moves and the release
# sent in one go, so that the window system hands them over in one batch.
# The first poll that sees the button down must see it where it went down,
# and the release must come too, where it happened.
xdotool mousemove --window "$wid" 400 400; sleep 0.5
wait_for "seen 200 200 0" || { echo "FAIL: the pointer never reached (200,200)"; fail=1; }
xdotool mousedown 1 mousemove --window "$wid" 440 420 mousemove --window "$wid" 480 440 mouseup 1
wait_for "seen 240 220 0" || { echo "FAIL: the release at (240,220) was not seen"; fail=1; }
quit

grep -q "^press 150 110 1$" "$work/out" || { echo "FAIL: the press at (150,110) was not seen"; fail=1; }
grep -q "^release 150 110$" "$work/out" || { echo "FAIL: the release was not seen"; fail=1; }
grep -q "^key 1071$" "$work/out" || { echo "FAIL: q did not arrive as 0x1071"; fail=1; }
first_down=$(sed -n '/^seen 200 200 0$/,$p' "$work/out" | grep -m1 '^seen [0-9]* [0-9]* [1-3]$')
[ "$first_down" = "seen 200 200 1" ] ||
    { echo "FAIL: the stroke's first sample with the button down is \"$first_down\", not at the press (200,200)"; fail=1; }

size=$(size "$work/shot.png")
[ "$size" = "1280 960" ] || { echo "FAIL: window is $size, not 1280 960"; fail=1; }
# The bar (100..199, 100..149) is black, scaled to (200..399, 200..299).
[ "$(px "$work/shot.png" 210 210)" = 0 ] || { echo "FAIL: bar not black"; fail=1; }
[ "$(px "$work/shot.png" 100 100)" = 255 ] || { echo "FAIL: paper not white"; fail=1; }
# The arrow's hot spot sits at program (151,111): its white interior at
# (152,113) shows inside the black bar, its black outline at (151,111).
[ "$(px "$work/shot.png" $((152*2)) $((113*2)))" = 255 ] || { echo "FAIL: no pointer interior composited"; fail=1; }
[ "$(px "$work/shot.png" $((151*2+1)) $((111*2+1)))" = 0 ] || { echo "FAIL: pointer outline missing"; fail=1; }
cat "$work/out"
[ $fail = 0 ] && echo "SDL window test passed"
exit $fail
