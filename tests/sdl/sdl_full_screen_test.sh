#!/usr/bin/env bash
# F11 and other window sizes: the picture stays whole, at the largest whole
# scale that fits, centred, and the pointer maps to the program pixel under
# it; F11 twice gives back the window as it was. Run without a window
# manager, and with one when the second argument is "wm".
#   sdl_full_screen_test.sh PROBE [wm]
# The probe draws a black bar at (100..199, 100..149) on white paper.
set -u
. "$(dirname "$0")/session.sh" "$1" "${2:-}"

fail=0
check() {  # WHAT FILE X Y EXPECTED(0 black / 255 white)
    local v
    v=$(px "$2" "$3" "$4")
    [ "$v" = "$5" ] || { echo "FAIL: $1: pixel ($3,$4) is $v, not $5"; fail=1; }
}
# press_at SCREEN_X SCREEN_Y PROGRAM_X PROGRAM_Y: a click at a point of the
# screen must reach the program at that pixel.
press_at() {
    xdotool mousemove "$1" "$2"; sleep 0.3
    xdotool click 1
    wait_for "press $3 $4 1" || { echo "FAIL: a click at screen ($1,$2) did not press at ($3,$4)"; fail=1; }
    sleep 0.3
}

read -r wx wy ww wh < <(geometry)
[ "$ww $wh" = "1280 960" ] || { echo "FAIL: window is $ww x $wh, not 1280 x 960"; exit 1; }
# The pointer parked on the paper at program (300, 400) for the screenshots.
park() { xdotool mousemove --window "$wid" 600 800; sleep 0.5; }
park
shot "$work/before.png"

# Full screen: 1600 x 1200 at scale 2 leaves a 160 x 120 black margin.
xdotool key F11
wait_for_size 1600 1200 || { echo "FAIL: F11 did not make the window 1600 x 1200: $(geometry)"; fail=1; }
shot "$work/full.png" root
check "full screen, margin left" "$work/full.png" 159 600 0
check "full screen, paper's left edge" "$work/full.png" 160 600 255
check "full screen, margin above" "$work/full.png" 800 119 0
check "full screen, menu-bar row of the paper" "$work/full.png" 800 120 255
check "full screen, bar's top-left" "$work/full.png" $((160 + 200)) $((120 + 200)) 0
check "full screen, paper above the bar" "$work/full.png" $((160 + 200)) $((120 + 198)) 255
check "full screen, margin right" "$work/full.png" 1440 600 0
check "full screen, margin below" "$work/full.png" 800 1080 0
press_at $((160 + 2 * 250 + 1)) $((120 + 2 * 180 + 1)) 250 180

# F11 again: the window as it was, pixel for pixel.
xdotool key F11
wait_for_size 1280 960 || { echo "FAIL: the second F11 did not give back 1280 x 960: $(geometry)"; fail=1; }
park
shot "$work/after.png"
diff=$(/usr/bin/compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
[ "$diff" = 0 ] || { echo "FAIL: after F11 twice $diff pixels differ from before"; fail=1; }
read -r ax ay aw ah < <(geometry)
press_at $((ax + 2 * 120)) $((ay + 2 * 130)) 120 130

# A window of 1000 x 700 holds the display at scale 1, centred: (180, 110).
xdotool windowsize "$wid" 1000 700
wait_for_size 1000 700 || { echo "FAIL: the window did not take 1000 x 700: $(geometry)"; fail=1; }
shot "$work/small.png"
check "scale 1, margin left" "$work/small.png" 179 300 0
check "scale 1, paper's left edge" "$work/small.png" 180 300 255
check "scale 1, margin above" "$work/small.png" 500 109 0
check "scale 1, bar's top-left" "$work/small.png" $((180 + 100)) $((110 + 100)) 0
check "scale 1, paper left of the bar" "$work/small.png" $((180 + 99)) $((110 + 100)) 255
read -r sx sy _ _ < <(geometry)
press_at $((sx + 180 + 50)) $((sy + 110 + 60)) 50 60
quit

[ $fail = 0 ] && echo "SDL full screen test passed${2:+ (with a window manager)}"
exit $fail
