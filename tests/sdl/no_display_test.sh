#!/usr/bin/env bash
# Without a display to show the window on, the program says why on standard
# error and ends with status 10 at once, instead of running unseen: with no
# display named, and with one named that nothing serves.
#   no_display_test.sh INKM DIST
set -u
inkm=$(realpath "$1") dist=$2
work=$(mktemp -d)
# Recovery copies of a program ended by a signal stay in the test's folder.
export XDG_STATE_HOME="$work/state"
trap 'rm -rf "$work"' EXIT
# A display number nothing serves.
for n in $(seq 150 199); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
fail=0
run() {  # WHAT ENV...: the program from its folder in that environment
    local what=$1 status
    shift
    # An empty runtime folder: no Wayland compositor's socket either.
    (cd "$dist" && exec env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_STATE_HOME HOME="$work" XDG_RUNTIME_DIR="$work" \
        SDL_AUDIODRIVER=dummy "$@" \
        timeout 10 "$inkm") >"$work/out" 2>"$work/err" </dev/null
    status=$?
    [ "$status" = 10 ] || { echo "FAIL: $what: status $status, not 10 (124: still running after 10 s)"; fail=1; }
    grep -q "^Inkwellington: no window can be opened: no X display or Wayland compositor can be reached" "$work/err" ||
        { echo "FAIL: $what: standard error does not say why:"; cat "$work/err"; fail=1; }
    grep -qF "$what" "$work/err" || { echo "FAIL: standard error does not name $what"; fail=1; }
    grep -qx "Can't establish graphics mode." "$work/out" || { echo "FAIL: $what: no \"Can't establish graphics mode.\""; fail=1; }
}
run "DISPLAY not set"
run "DISPLAY=:$n" DISPLAY=":$n"
[ $fail = 0 ] && echo "no-display test passed"
exit $fail
