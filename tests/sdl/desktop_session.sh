# Shared by the desktop tests of the whole program: an Xvfb of its own
# (1600 x 1200), and inkm started in it at scale 2 with its INKM.RES in a
# work folder. Source it with INKM and DIST_DIR as $1 and $2; then call
# start_inkm [ARGS...]. Sets $work, $wid and $inkm_pid; everything started
# is ended on exit. Exits 77 (skipped) when Xvfb, xdotool, xclip or
# ImageMagick is missing.
inkm=$(realpath "$1") dist=$(realpath "$2")
for tool in Xvfb xdotool xclip xprop; do
    command -v $tool >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
[ -x /usr/bin/convert ] || { echo "SKIP: ImageMagick missing"; exit 77; }
work=$(mktemp -d)
# Recovery copies of a program ended by a signal stay in the test's folder.
export XDG_STATE_HOME="$work/state"
inkm_pid= helper_pids=
. "$(dirname "${BASH_SOURCE[0]}")/display.sh"
trap 'kill $inkm_pid $helper_pids $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
start_display
cp "$dist/INKM.RES" "$work/"
cd "$work" || exit 1

# start_inkm [ARGS...]: the program in the work folder; waits for its window.
start_inkm() {
    INKM_SCALE=2 SDL_AUDIODRIVER=dummy INKM_DRIVES="C=/" "$inkm" "$@" >"$work/inkm.out" 2>"$work/inkm.err" &
    inkm_pid=$!
    wait_for_window "$work/inkm.err"
    sleep 1.5
}
# click X Y: a click at program pixel (X, Y).
click() { xdotool mousemove --window "$wid" $(($1 * 2 + 1)) $(($2 * 2 + 1)); sleep 0.2; xdotool click 1; sleep 0.4; }
# drag X1 Y1 X2 Y2: a drag between program pixels.
drag() {
    xdotool mousemove --window "$wid" $(($1 * 2 + 1)) $(($2 * 2 + 1)); sleep 0.2
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove --window "$wid" $(($3 * 2 + 1)) $(($4 * 2 + 1)); sleep 0.3
    xdotool mouseup 1; sleep 0.4
}
# keys KEY...: keystrokes to the window.
keys() { for k in "$@"; do xdotool key --window "$wid" "$k"; sleep 0.3; done; }
# shot FILE: the window as a PBM at program size (1 = black), the pointer
# moved out of the way first.
shot() {
    xdotool mousemove --window "$wid" 2 2; sleep 0.4
    import -window "$wid" "$work/shot.png" 2>/dev/null
    /usr/bin/convert "$work/shot.png" -scale 50% -threshold 50% "$1"
}
# stop_inkm: ends the program (TERM) and waits for it.
stop_inkm() {
    kill "$inkm_pid" 2>/dev/null
    for i in $(seq 50); do kill -0 "$inkm_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$inkm_pid" 2>/dev/null
    inkm_pid=
}
