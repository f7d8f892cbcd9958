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

[ $fail = 0 ] && echo "PASS: printing in the whole program"
exit $fail
