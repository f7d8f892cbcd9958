#!/usr/bin/env bash
# The real program in the SDL window against the script host: how long
# opening the largest picture (32752 x 32759 PCX) takes in each, and how much
# CPU the program uses in the window while nobody touches it.
#   bench/window_speed.sh [BUILD_DIR] [ROUNDS]   (default build/, a release build; 3)
# Open times are net of start-up without a file and the best of ROUNDS each.
# In the window a run ends when the program's main thread stops working
# (its CPU time stands still for half a second); the script host's run ends
# when its script is used up. Needs Xvfb, xdotool and netpbm.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-3}
inkm=$build/dist/inkm
work=$(mktemp -d)
pid=
xvfb=
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$n" SDL_AUDIODRIVER=dummy
for i in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The picture: what `pbmmake -gray 32752 32759 | ppmtopcx` makes (the same
# bytes but for the resolution fields), written directly: ppmtopcx holds the
# whole picture as colour pixels, several gigabytes at this size.
# pcx_checkerboard FILE W H: a 1-bit PCX of a checkerboard (W a multiple of 16).
pcx_checkerboard() {
    local file=$1 w=$2 h=$3 bpl=$(( $2 / 8 )) hex
    le16() { printf '\\x%02x\\x%02x' $(( $1 & 255 )) $(( $1 >> 8 )); }
    {
        printf '\x0a\x05\x01\x01\x00\x00\x00\x00'; printf "$(le16 $((w - 1)))$(le16 $((h - 1)))"
        printf "$(le16 72)$(le16 72)"
        printf '\x00\x00\x00\xff\xff\xff'; head -c 42 /dev/zero
        printf '\x00\x01'; printf "$(le16 $bpl)$(le16 1)"; head -c 58 /dev/zero
    } > "$file"
    # A row is runs of 63 equal bytes and the rest; rows alternate 0xAA, 0x55.
    row() {
        local n=$bpl
        while (( n >= 63 )); do printf "\\xff\\x$1"; n=$((n - 63)); done
        (( n > 0 )) && printf "\\x$(printf %02x $((0xC0 + n)))\\x$1"
        return 0
    }
    { row aa; row 55; } > "$file.rows"
    local size rows=2
    while (( rows < h )); do cat "$file.rows" "$file.rows" > "$file.tmp"; mv "$file.tmp" "$file.rows"; rows=$((rows * 2)); done
    size=$(( $(stat -c %s "$file.rows") / rows ))
    head -c $((size * h)) "$file.rows" >> "$file"
    rm -f "$file.rows"
}
pcx_checkerboard BIG.PCX 32752 32759
# The load polls the keyboard once a row and each empty poll lets one
# virtual millisecond pass: the wait outlasts the load.
printf 'wait 100000\n' > open.script
# The program runs from its folder, where it finds INKM.RES; the picture
# goes by its host path.
big=$work/BIG.PCX script=$work/open.script
cd "$build/dist"

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# Wall microseconds of one script-host run.
script_run() {
    local t0 t1
    t0=$(now_us)
    INKM_HOST=script:$script "$inkm" "$@" >/dev/null 2>&1 || [ $? -eq 3 ]
    t1=$(now_us)
    echo $((t1 - t0))
}

# Wall microseconds from launch until the program in the window stops
# working: the end of the last 10 ms in which its main thread ran more than
# half the time, once it then stays (almost) still for half a second.
window_run() {
    local t0 i=0 j=0 b=0 busy now cpu rest
    local -a T C
    t0=$(now_us)
    busy=$t0
    "$inkm" "$@" >/dev/null 2>&1 &
    pid=$!
    exec {tick}<> <(:)
    while :; do
        read -r cpu rest < "/proc/$pid/schedstat"
        now=$(now_us)
        T[i]=$now C[i]=$cpu
        while (( b + 1 < i && T[i] - T[b + 1] >= 10000 )); do b=$((b + 1)); done
        # CPU nanoseconds against wall microseconds.
        if (( T[i] - T[b] >= 10000 && (C[i] - C[b]) * 2 > (T[i] - T[b]) * 1000 )); then busy=$now; fi
        while (( T[i] - T[j] > 500000 )); do j=$((j + 1)); done
        # Half a second seen with under 2 ms of CPU in it: stopped.
        if (( T[i] - t0 > 1000000 && T[i] - busy > 500000 && C[i] - C[j] < 2000000 )); then break; fi
        i=$((i + 1))
        read -r -t 0.001 -u $tick || true
    done
    kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
    exec {tick}<&-
    echo $((busy - t0))
}

best() {  # ROUNDS COMMAND...: the smallest of ROUNDS runs
    local b= r v
    for ((r = 0; r < $1; r++)); do
        v=$("${@:2}")
        if [ -z "$b" ] || (( v < b )); then b=$v; fi
    done
    echo "$b"
}

script_bare=$(best "$rounds" script_run)
script_file=$(best "$rounds" script_run "$big")
window_bare=$(best "$rounds" window_run)
window_file=$(best "$rounds" window_run "$big")

# Idle: the program in the window with nobody touching it; the CPU of all
# its threads over ten seconds, after start-up.
"$inkm" >/dev/null 2>&1 &
pid=$!
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(ticks); sleep 10; c1=$(ticks)
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=
hz=$(getconf CLK_TCK)

awk -v sb="$script_bare" -v sf="$script_file" -v wb="$window_bare" -v wf="$window_file" \
    -v d=$((c1 - c0)) -v hz="$hz" '
    BEGIN {
        s = (sf - sb) / 1e6; w = (wf - wb) / 1e6
        printf "script host: start-up %.3f s, open the picture %.3f s net\n", sb / 1e6, s
        printf "window:      start-up %.3f s, open the picture %.3f s net\n", wb / 1e6, w
        printf "window open / script host open: %.2f (target at most 1.2)\n", w / s
        printf "idle in the window: %.2f s CPU in 10 s = %.1f%% of one core (target at most 1%%)\n",
               d / hz, 100 * d / hz / 10
    }'
