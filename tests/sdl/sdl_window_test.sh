#!/usr/bin/env bash
# The SDL host for real: under Xvfb, xdotool moves and clicks and types, the
# program side must see it, and a screenshot must show the frame buffer
# scaled by 2 with the pointer composited. Exit 77 (skipped) without Xvfb.
set -u
probe="$1"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x /usr/bin/convert ] || {
    echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }
work=$(mktemp -d)
trap 'kill $xvfb_pid $probe_pid 2>/dev/null; rm -rf "$work"' EXIT
# A free display number.
for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getmouselocation >/dev/null 2>&1 || { echo "SKIP: Xvfb cannot start"; exit 77; }

INKM_SCALE=2 SDL_AUDIODRIVER=dummy "$probe" >"$work/out" 2>"$work/err" &
probe_pid=$!
for i in $(seq 100); do grep -q ready "$work/out" && break; sleep 0.1; done
grep -q ready "$work/out" || { echo "FAIL: the probe never came up"; cat "$work/err"; exit 1; }
wid=$(xdotool search --name Inkwellington | head -1)
[ -n "$wid" ] || { echo "FAIL: no window named Inkwellington"; exit 1; }

fail=0
# Window pixels are program pixels times 2.
xdotool mousemove --window "$wid" 300 220; sleep 0.3
xdotool click 1; sleep 0.3
xdotool mousemove --window "$wid" 302 222; sleep 0.3
import -window "$wid" "$work/shot.png" 2>/dev/null || xwd -id "$wid" -silent | /usr/bin/convert xwd:- "$work/shot.png"
xdotool key q; sleep 0.3
wait $probe_pid; probe_pid=

grep -q "^press 150 110 1$" "$work/out" || { echo "FAIL: the press at (150,110) was not seen"; fail=1; }
grep -q "^release 150 110$" "$work/out" || { echo "FAIL: the release was not seen"; fail=1; }
grep -q "^key 1071$" "$work/out" || { echo "FAIL: q did not arrive as 0x1071"; fail=1; }

px() { /usr/bin/convert "$work/shot.png" -format "%[fx:int(255*p{$1,$2}.r)]" info:; }
size=$(/usr/bin/convert "$work/shot.png" -format "%w %h" info:)
[ "$size" = "1280 960" ] || { echo "FAIL: window is $size, not 1280 960"; fail=1; }
# The bar (100..199, 100..149) is black, scaled to (200..399, 200..299).
[ "$(px 210 210)" = 0 ] || { echo "FAIL: bar not black"; fail=1; }
[ "$(px 100 100)" = 255 ] || { echo "FAIL: paper not white"; fail=1; }
# The arrow's hot spot sits at program (151,111): its white interior at
# (152,113) shows inside the black bar, its black outline at (151,111).
[ "$(px $((152*2)) $((113*2)))" = 255 ] || { echo "FAIL: no pointer interior composited"; fail=1; }
[ "$(px $((151*2+1)) $((111*2+1)))" = 0 ] || { echo "FAIL: pointer outline missing"; fail=1; }
cat "$work/out"
[ $fail = 0 ] && echo "SDL window test passed"
exit $fail
