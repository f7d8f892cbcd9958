#!/usr/bin/env bash
# Quit closes the window at once: with a window manager (openbox), Alt+Q and
# Ok in "Do you want to quit?", and the window must be gone by the time the
# closing banner reaches the terminal, not when the process ends after the
# rest of its shut-down (under the sanitizers, the leak check: a tenth of a
# second and more with the window still on the screen). Exit 77 (skipped)
# without Xvfb, xdotool or openbox.
#   quit_test.sh INKM DIST
set -u
inkm=$(realpath "$1") dist=$2
for tool in Xvfb xdotool openbox xprop xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool missing"; exit 77; }
done
work=$(mktemp -d)
# Recovery copies of a program ended by a signal stay in the test's folder.
export XDG_STATE_HOME="$work/state"
pid=
. "$(dirname "$0")/display.sh"
trap 'kill $pid $wm_pid $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
start_display
start_window_manager

(cd "$dist" && HOME="$work" INKM_SCALE=2 SDL_AUDIODRIVER=dummy exec "$inkm") >"$work/out" 2>"$work/err" &
pid=$!
wait_for_window "$work/err"
sleep 2
xdotool windowactivate --sync "$wid" 2>/dev/null
xdotool key alt+q
sleep 1
xdotool key Return
fail=0
shown=
for i in $(seq 1000); do
    if grep -q "^Inkwellington version" "$work/out"; then
        # The banner is out: the window must be gone already.
        if xwininfo -id "$wid" >/dev/null 2>&1; then shown=yes; else shown=no; fi
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.002
done
[ "$shown" = no ] || {
    echo "FAIL: the window is still there when the closing banner is printed (${shown:-no banner})"; fail=1; }
for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || { echo "FAIL: status $status after Quit"; cat "$work/err"; fail=1; }
grep -q "^Inkwellington version" "$work/out" || { echo "FAIL: no closing banner on the terminal"; cat "$work/out"; fail=1; }
[ $fail = 0 ] && echo "quit test passed"
exit $fail
