#!/usr/bin/env bash
# File > Print in the whole program, through the script host: each printer
# language read back by the test decoders, Esc mid-job, and printer ports
# that fail (an alert, no hang, the picture as it was).
#   print_program_test.sh INKM DIST_DIR PRINT_CHECK
set -uo pipefail
inkm=$1 dist=$2 check=$3
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }
cd "$work" || exit 1
cp "$dist/INKM.RES" .
# A port with no setting prints to the print service's default printer when
# there is one: these runs must find none (no server at this socket), so
# they print to lptN.prn.
export CUPS_SERVER=$work/no-print-service.sock
pbmmake -g 64 40 >small.pbm
pbmmake -g 640 480 >large.pbm

# run NAME PICTURE SCRIPT [VAR=VALUE...]: the program on PICTURE with the
# script; its exit status must be 3 (the script used up, nothing hung).
run() {
    local name=$1 picture=$2 script=$3
    shift 3
    mkdir -p "$name"
    cp INKM.RES "$name/"
    # The picture loads first; the wait keeps the keys from its Esc check.
    printf 'wait 1000\n%s\n' "$script" >"$name/script"
    (cd "$name" && env INKM_HOST=script:script INKM_LOG=log "$@" timeout 60 "$inkm" "../$picture" >stdout 2>stderr)
    local status=$?
    [ "$status" = 3 ] || { failed "$name: exit status $status, not 3"; cat "$name/stderr"; }
    grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$name/stderr" && failed "$name: a sanitizer reported"
}

# The Print dialog: kind i's box at (60, 86 + 20 i), the copies field at (124, 265).
kind() { echo "click 60 $((86 + 20 * $1))"; }

# The printer driver module of INKM.RES (the last kind): ESC/P 24-pin.
run escp small.pbm "key Alt+P
$(kind 8)
key Enter
wait 3000"
"$check" escp small.pbm escp/lpt1.prn || failed "escp: the ESC/P dots are not the picture"

# LaserJet 300 DPI, 150 copies typed: 99.
run laserjet small.pbm "key Alt+P
$(kind 3)
click 124 265
key Ctrl+X
type 150
key Enter
wait 3000"
"$check" pcl small.pbm laserjet/lpt1.prn || failed "laserjet: the raster rows are not the picture"
grep -qaF $'\e*t300R' laserjet/lpt1.prn || failed "laserjet: not 300 dpi"
grep -qaF $'\e&l99X\f' laserjet/lpt1.prn || failed "laserjet: not 99 copies and a form feed"

# LPT2 as the /LP2 switch chooses, the default file name.
run lpt2 small.pbm "key Alt+P
$(kind 0)
key Enter
wait 3000"
[ -s lpt2/lpt1.prn ] || failed "lpt2: nothing printed to LPT1 before the switch"
(cd lpt2 && rm -f lpt1.prn lpt2.prn && env INKM_HOST=script:script INKM_LOG=log timeout 60 "$inkm" ../small.pbm /LP2 >/dev/null 2>&1)
[ -s lpt2/lpt2.prn ] && [ ! -e lpt2/lpt1.prn ] || failed "lpt2: /LP2 did not print to lpt2.prn"

# Esc after 50 rows of 400: the page is dropped with a reset.
pbmmake -g 64 400 >tall.pbm
run esc tall.pbm "key Alt+P
$(kind 0)
key Enter
wait 50
key Esc
wait 3000"
[ "$(tail -c 2 esc/lpt1.prn | od -An -tx1 | tr -d ' \n')" = 1b45 ] || failed "esc: the job does not end with the reset"
rows=$(grep -aoF $'\e*b8W' esc/lpt1.prn | wc -l)
[ "$rows" -gt 0 ] && [ "$rows" -lt 400 ] || failed "esc: $rows rows sent, not part of the picture"

# Ports that fail: the alert is up after the job, and once it is closed the
# screen (the picture window) is as it was before the job.
fault_script="snap before.pbm
key Alt+P
key Enter
wait 3000
snap alert.pbm
key Enter
wait 100
snap after.pbm"
check_fault() {
    local name=$1
    cmp -s "$name/before.pbm" "$name/after.pbm" || failed "$name: the screen is not as it was"
    # The alert box (48, 70)-(350, 145): white inside, where the picture was not.
    local white
    white=$(pamcut -left 49 -top 71 -width 301 -height 74 "$name/alert.pbm" | pamsumm -sum -brief 2>/dev/null)
    [ "${white:-0}" -gt 20000 ] || failed "$name: no alert"
}
run missing_folder large.pbm "$fault_script" INKM_LPT1=no/such/folder/lpt1.prn
check_fault missing_folder
[ -e missing_folder/no ] && failed "missing_folder: a folder was made"
run command_fails large.pbm "$fault_script" "INKM_LPT1=|sh -c 'cat >/dev/null; exit 2'"
check_fault command_fails
# A device that goes away: a FIFO whose reader takes 3000 bytes and leaves.
mkdir -p device
mkfifo device/lpt
(exec 3<>device/lpt; timeout 30 head -c 3000 <&3 >device/got) &
reader=$!
sleep 0.2
run device large.pbm "$fault_script" "INKM_LPT1=$work/device/lpt"
check_fault device
wait "$reader" 2>/dev/null
[ "$(wc -c <device/got)" = 3000 ] || failed "device: the reader did not get its 3000 bytes"

# Ports that stop taking bytes (a FIFO opened but never read, a command
# that never reads): the job waits for them, yet Esc still ends it, with no
# alert and long before the port's 15 s time-out, and the command is ended.
# The picture is 8000 pixels wide, so the pipe is full after some 60 rows.
pbmmake -g 8000 100 >wide.pbm
mkdir -p stalled
mkfifo stalled/fifo
exec 7<>stalled/fifo  # a reader that never reads
for case in "fifo $work/stalled/fifo" "command |sh -c 'echo \$\$ >stalled.pid; exec sleep 60'"; do
    read -r name destination <<<"$case"
    start=$(date +%s%N)
    run "stalled_$name" wide.pbm "snap before.pbm
key Alt+P
$(kind 0)
key Enter
wait 150
key Esc
wait 100
snap after.pbm" "INKM_LPT1=$destination"
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    echo "stalled $name: the run took $took ms"
    [ "$took" -lt 5000 ] || failed "stalled $name: the run took $took ms: Esc waited for the time-out"
    cmp -s "stalled_$name/before.pbm" "stalled_$name/after.pbm" || failed "stalled $name: an alert, or the screen changed"
    grep -q 'beep' "stalled_$name/log" && failed "stalled $name: the stopped job beeped"
done
if [ -s stalled_command/stalled.pid ]; then
    kill -0 "$(cat stalled_command/stalled.pid)" 2>/dev/null && failed "stalled command: the command still runs"
else
    failed "stalled command: the command did not start"
fi
# SIGTERM while a job waits for a stalled port: the program ends at once,
# and keeps the changed picture (a box drawn before the job) as its copy.
mkdir -p stalled_term/home
cp INKM.RES stalled_term/
{
    printf 'wait 1000\nclick 56 96\ndrag 200 100 300 150\nkey Alt+P\n%s\nkey Enter\n' "$(kind 0)"
    for _ in $(seq 20); do printf 'wait 15000000\n'; done
} >stalled_term/script
(cd stalled_term && exec env -u XDG_STATE_HOME HOME="$work/stalled_term/home" INKM_HOST=script:script INKM_LOG=log \
    INKM_LPT1="$work/stalled/fifo" "$inkm" ../wide.pbm >stdout 2>stderr) &
pid=$!
for _ in $(seq 300); do grep -q 'pointer busy' stalled_term/log 2>/dev/null && break; sleep 0.1; done
sleep 1  # the pipe is full by now: the job waits for it
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid"
status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
echo "stalled term: ended $took ms after SIGTERM"
[ "$status" = 143 ] || failed "stalled term: exit status $status, not 143"
[ "$took" -lt 3000 ] || failed "stalled term: SIGTERM took $took ms: acted on after the time-out"
ls stalled_term/home/.local/state/inkwellington/*.pbm >/dev/null 2>&1 || failed "stalled term: no recovery copy"
exec 7<&-

[ $fail = 0 ] && echo "PASS: printing in the whole program"
exit $fail
