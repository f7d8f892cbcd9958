#!/usr/bin/env bash
# What moving the mouse over the window costs: the real program in the SDL
# window under Xvfb, the pointer moved over its desktop by the X test
# extension at 125 Hz (an ordinary mouse) and 1000 Hz (a gaming mouse), and
# left alone; for each, the share of a core the program used (its utime +
# stime over SECONDS), the frames it showed a second and how long after a
# motion the frame that shows it came.
#   bench/pointer_cpu.sh [SECONDS] [BUILD_DIR...]   (default 10; build/, a release build)
# Several build folders (another commit's build, for a before and after)
# run one after another in the same display; the motion driver is the first
# folder's bench/pointer_motion. Needs Xvfb and xdotool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=("$root/build")
driver=$(cd "${builds[0]}" && pwd)/bench/pointer_motion
[ -x "$driver" ] || { echo "no $driver (needs libxtst-dev and libxdamage-dev)"; exit 1; }
pid= xvfb=
trap 'kill $pid $xvfb 2>/dev/null' EXIT

for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n" SDL_AUDIODRIVER=dummy INKM_SCALE=2
for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

echo "targets: at most 5 % of a core at 125 Hz and 10 % at 1000 Hz, idle 0.1-0.2 %; at most 60 frames a second"
for build in "${builds[@]}"; do
    dist=$(cd "$build" && pwd)/dist
    echo "$dist/inkm ($(git -C "$build" rev-parse --short HEAD 2>/dev/null || echo '?')):"
    # From its own folder, where it finds INKM.RES; the empty desktop.
    (cd "$dist" && exec ./inkm) >/dev/null 2>&1 &
    pid=$!
    wid=
    for i in $(seq 100); do wid=$(xdotool search --pid "$pid" --name Inkwellington 2>/dev/null | head -1) && [ -n "$wid" ] && break; sleep 0.1; done
    [ -n "$wid" ] || { echo "  no window"; exit 1; }
    sleep 3  # start-up is neither idling nor following the pointer
    for hz in 0 125 1000; do
        echo "  $("$driver" "$pid" "$wid" "$hz" "$seconds")"
    done
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
done
