# Shared by the real-window tests: an Xvfb of its own (1600 x 1200), the
# probe in it at scale 2, and helpers to look at the screen. Source it with
# the probe as $1 and optionally "wm" as $2 (a window manager, openbox).
# Sets $work, $wid and $probe_pid; everything started is ended on exit.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or the window manager
# is missing.
probe="$1"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x /usr/bin/convert ] || {
    echo "SKIP: Xvfb, xdotool or ImageMagick missing"; exit 77; }
[ "${2:-}" != wm ] || command -v openbox >/dev/null || { echo "SKIP: openbox missing"; exit 77; }
work=$(mktemp -d)
probe_pid=
. "$(dirname "${BASH_SOURCE[0]}")/display.sh"
trap 'kill $probe_pid $wm_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
start_display
[ "${2:-}" != wm ] || start_window_manager

INKM_SCALE=2 SDL_AUDIODRIVER=dummy "$probe" >"$work/out" 2>"$work/err" &
probe_pid=$!
for i in $(seq 300); do grep -q ready "$work/out" && break; sleep 0.1; done
grep -q ready "$work/out" || { echo "FAIL: the probe never came up"; cat "$work/err" "$work/out"; exit 1; }
wid=$(xdotool search --name Inkwellington | head -1)
[ -n "$wid" ] || { echo "FAIL: no window named Inkwellington"; exit 1; }

# shot FILE [WINDOW]: a screenshot of the probe's window (or of WINDOW, e.g. root).
shot() {
    local target=${2:-$wid}
    import -window "$target" "$1" 2>/dev/null ||
        xwd -id "$(xdotool search --name Inkwellington | head -1)" -silent | /usr/bin/convert xwd:- "$1"
}
# px FILE X Y: the red channel (0..255) of a pixel of a screenshot.
px() { /usr/bin/convert "$1" -format "%[fx:int(255*p{$2,$3}.r)]" info:; }
# size FILE: "W H" of a screenshot.
size() { /usr/bin/convert "$1" -format "%w %h" info:; }
# geometry: "X Y W H" of the probe's window on the screen (xwininfo: with
# a frame around the window xdotool counts the frame's offset twice).
geometry() {
    xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
                               /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# wait_for_size W H: until the window has that size (10 s at most).
wait_for_size() {
    for i in $(seq 100); do
        read -r _ _ w h < <(geometry)
        [ "$w $h" = "$1 $2" ] && { sleep 0.5; return 0; }
        sleep 0.1
    done
    return 1
}
# wait_for LINE: until the probe has printed LINE (5 s at most).
wait_for() {
    for i in $(seq 50); do grep -qx "$1" "$work/out" && return 0; sleep 0.1; done
    return 1
}
# quit: the probe reads q and ends.
quit() {
    xdotool key q
    for i in $(seq 50); do kill -0 $probe_pid 2>/dev/null || break; sleep 0.1; done
    wait $probe_pid 2>/dev/null
    probe_pid=
}
