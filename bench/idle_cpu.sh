#!/usr/bin/env bash
# CPU used by an idle program in the SDL host: the window probe polls the
# mouse and keyboard with no input for SECONDS (default 10) under Xvfb; the
# figure is its user + system time over wall time.
#   bench/idle_cpu.sh PROBE [SECONDS]     PROBE: build/tests/sdl_probe
set -euo pipefail
probe=$1
seconds=${2:-10}
for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb $pid 2>/dev/null' EXIT
export DISPLAY=":$n"
for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
SDL_AUDIODRIVER=dummy "$probe" >/dev/null &
pid=$!
sleep 2  # start-up is not idling
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks); sleep "$seconds"; t1=$(ticks)
hz=$(getconf CLK_TCK)
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "idle poll loop: %.2f s CPU in %d s wall = %.1f%% of one core\n", d / hz, s, 100 * d / hz / s }'
