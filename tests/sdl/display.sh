# The X display of a window test, sourced by the tests' own set-up after
# $work is made. The caller's EXIT trap ends $xvfb_pid and $wm_pid.
#   start_display          an Xvfb of its own (1600 x 1200) as $DISPLAY;
#                          exits 77 (skipped) when it cannot start
#   start_window_manager   openbox on it, once it maps windows
#   wait_for_window ERRFILE  $wid of the window named Inkwellington (10 s
#                          at most; a failure shows ERRFILE)
xvfb_pid= wm_pid=

start_display() {
    local n i
    for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
    Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
    xdotool getmouselocation >/dev/null 2>&1 || { echo "SKIP: Xvfb cannot start"; exit 77; }
}

start_window_manager() {
    local i
    openbox >"$work/wm.log" 2>&1 &
    wm_pid=$!
    # The manager announces itself on the root window, and needs a moment
    # more before it maps new windows: SDL waits for the map.
    for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    sleep 2
}

wait_for_window() {
    local i
    wid=
    for i in $(seq 100); do wid=$(xdotool search --name '^Inkwellington$' 2>/dev/null | head -1); [ -n "$wid" ] && break; sleep 0.1; done
    [ -n "$wid" ] || { echo "FAIL: no window"; cat "$1"; exit 1; }
}
