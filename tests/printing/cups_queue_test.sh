#!/usr/bin/env bash
# Printing to a real print service: a cupsd of the test's own (its own
# configuration folder, port and spool, on 127.0.0.1) that the program finds
# through CUPS_SERVER, with queues whose device (a backend of the test's
# own) writes each job to a file:
#   - a raw queue printed to through INKM_LPT1="|lp -h SERVER -d QUEUE -o raw",
#     and, named with INKM_LPT1=cups:QUEUE, by the LaserJet kind, whose job
#     must reach it byte for byte;
#   - an ordinary driver queue (cups-filters' Generic PDF printer), the
#     service's default: File > Print with no INKM_LPT1 and with
#     cups:QUEUE reaches it, and Ghostscript's rendering of the page it
#     made holds exactly the picture's dots;
#   - a missing queue and a stopped printer: the "Bad device" alert, the
#     reason on standard error, the picture as it was;
#   - Esc during a job: the service drops it, nothing is printed.
#   cups_queue_test.sh INKM DIST_DIR PRINT_CHECK
# Exit 77 (skipped) only when cupsd cannot be started here.
set -uo pipefail
inkm=$1 dist=$2 check=$3
for tool in cupsd lpadmin lp lpstat cupsdisable gs pbmmake pamcut pamsumm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
done
if [ "$(id -u)" -ne 0 ]; then echo "SKIP: cupsd needs root to run its backends here"; exit 77; fi

work=$(mktemp -d /tmp/inkm_cups.XXXXXX)
chmod 755 "$work"
cupsd_pid=
cleanup() {
    [ -n "$cupsd_pid" ] && kill "$cupsd_pid" 2>/dev/null && wait "$cupsd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/log/error_log" ] && tail -20 "$work/log/error_log"; exit 1; }

mkdir -p "$work"/{conf,spool,tmp,cache,state,log,out,bin/backend,run}
chmod 1777 "$work/tmp" "$work/out"
# The system's filters and helpers, and a backend of the test's own that
# appends each job to the file its device URI names.
for d in filter daemon cgi-bin notifier monitor driver; do
    [ -e "/usr/lib/cups/$d" ] && ln -s "/usr/lib/cups/$d" "$work/bin/$d"
done
cat >"$work/bin/backend/inkmfile" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file inkmfile "Unknown" "File of the printing test"'; exit 0; }
out=${DEVICE_URI#inkmfile:}
if [ -n "$6" ]; then cat "$6" >>"$out"; else cat >>"$out"; fi
EOF
chmod 700 "$work/bin/backend/inkmfile"  # owned by root, mode 700: cupsd runs it as root

port=$(( 20000 + RANDOM % 30000 ))
cat >"$work/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
ServerName 127.0.0.1
LogLevel info
DefaultAuthType None
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Location /admin>
  Order allow,deny
  Allow 127.0.0.1
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
cat >"$work/cups-files.conf" <<EOF
ServerRoot $work/conf
ServerBin $work/bin
RequestRoot $work/spool
TempDir $work/tmp
CacheDir $work/cache
StateDir $work/state
ErrorLog $work/log/error_log
AccessLog $work/log/access_log
PageLog $work/log/page_log
Printcap $work/printcap
EOF
server="127.0.0.1:$port"
cupsd -f -c "$work/cupsd.conf" -s "$work/cups-files.conf" &
cupsd_pid=$!
for _ in $(seq 100); do
    lpstat -h "$server" -r 2>/dev/null | grep -q 'is running' && break
    kill -0 "$cupsd_pid" 2>/dev/null || { cupsd_pid=; echo "SKIP: cupsd did not start here"; exit 77; }
    sleep 0.1
done
lpstat -h "$server" -r 2>/dev/null | grep -q 'is running' || { echo "SKIP: cupsd does not answer on $server"; exit 77; }

queue=inkmtest
lpadmin -h "$server" -p "$queue" -E -v "inkmfile:$work/out/queue.prn" -m raw 2>/dev/null ||
    fail "lpadmin could not add the raw queue"

# A 64 x 40 picture of a checkerboard, opened from the command line and
# printed as PostScript 75 DPI.
cd "$work" || exit 1
pbmmake -g 64 40 >picture.pbm
cp "$dist/INKM.RES" .
cat >print.script <<'EOF'
# Once the picture is in, File > Print (Alt+P): PostScript 75 DPI, Ok.
wait 200
key Alt+P
click 60 166
key Enter
wait 3000
EOF
INKM_HOST=script:print.script INKM_LOG=log INKM_LPT1="|lp -h $server -d $queue -o raw" \
    "$inkm" picture.pbm >stdout 2>stderr
status=$?
[ "$status" = 3 ] || { cat stderr; fail "the program ended with $status, not 3"; }

# The queue writes the job once the backend has run.
for _ in $(seq 100); do
    [ -s out/queue.prn ] && ! lpstat -h "$server" -o "$queue" 2>/dev/null | grep -q . && break
    sleep 0.1
done
[ -s out/queue.prn ] || fail "the queue wrote nothing"
grep -q '^showpage' out/queue.prn || fail "the job the queue wrote is not the whole program"

# 72 x 1.04 dpi: one picture pixel a device pixel.
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r74.88 -sOutputFile=page.pbm out/queue.prn ||
    fail "Ghostscript could not render what the queue wrote"
"$check" page picture.pbm page.pbm || fail "the printed page is not the picture"
echo "PASS: printed through CUPS queue $queue on $server"

# --- The print service itself, found through CUPS_SERVER ---
pdfq=inkmpdf
lpadmin -h "$server" -p "$pdfq" -E -v "inkmfile:$work/out/pdf.prn" \
    -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>/dev/null ||
    fail "lpadmin could not add the Generic PDF queue"
lpadmin -h "$server" -d "$pdfq" || fail "lpadmin could not make $pdfq the default"
stopq=inkmstopped
lpadmin -h "$server" -p "$stopq" -E -v "inkmfile:$work/out/stopped.prn" -m raw 2>/dev/null &&
    cupsdisable -h "$server" "$stopq" || fail "could not add the stopped queue"
mkdir -p home  # no lpoptions of the user's own choose another default
# File > Print, the kind at the box (60, Y), Ok; then the alert (if any) is
# snapped and closed, and the screen snapped again.
print_script() {
    printf 'wait 200\nsnap before.pbm\nkey Alt+P\nclick 60 %s\nkey Enter\nwait 3000\nsnap alert.pbm\nkey Enter\nwait 100\nsnap after.pbm\n' "$1"
}
# run NAME KIND_Y PICTURE [VAR=VALUE...]: the program (no INKM_LPT1 unless
# given), its exit status 3.
run() {
    local name=$1 y=$2 pic=$3
    shift 3
    mkdir -p "$name"
    cp INKM.RES "$name/"
    print_script "$y" >"$name/script"
    (cd "$name" && env -u PRINTER -u LPDEST -u INKM_LPT1 HOME="$work/home" CUPS_SERVER="$server" \
        INKM_HOST=script:script INKM_LOG=log "$@" timeout 60 "$inkm" "../$pic" >stdout 2>stderr)
    local status=$?
    [ "$status" = 3 ] || { cat "$name/stderr"; fail "$name: the program ended with $status, not 3"; }
}
# wait_for FILE: the queue's backend has written it and the queue is idle.
wait_for() {
    for _ in $(seq 300); do
        [ -s "$1" ] && ! lpstat -h "$server" -o 2>/dev/null | grep -q . && return 0
        sleep 0.1
    done
    return 1
}
# The default printer, then the same queue by name; PostScript 75 DPI and
# 300 DPI, rendered at 72 x 1.04 and 72 x 4.16 dpi: at the scale of each,
# one picture pixel is one device pixel.
for case in "default 166 74.88" "named 226 299.52 INKM_LPT1=cups:$pdfq"; do
    read -r name y dpi setting <<<"$case"
    rm -f out/pdf.prn
    run "$name" "$y" picture.pbm $setting
    cmp -s "$name/before.pbm" "$name/after.pbm" || fail "$name: an alert, or the screen changed"
    wait_for out/pdf.prn || fail "$name: the Generic PDF queue wrote nothing"
    # The printer gets the PDF inside PJL commands.
    at=$(grep -abo '%PDF-' out/pdf.prn | head -1 | cut -d: -f1)
    [ -n "$at" ] || fail "$name: the queue did not make a PDF of the job"
    tail -c +$((at + 1)) out/pdf.prn >"$name/page.pdf"
    gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pbmraw -r"$dpi" -sOutputFile="$name/page.pbm" "$name/page.pdf" ||
        fail "$name: Ghostscript could not render the PDF"
    "$check" page picture.pbm "$name/page.pbm" || fail "$name: the printed page is not the picture"
    echo "PASS: $name: the page is the picture"
done
# Each job carried the picture's name as its title (the printer's PJL shows it).
grep -aq 'JOB NAME = "PICTURE' out/pdf.prn || fail "the job's title is not the picture's name"
# LaserJet 300 DPI to the raw queue by name: the job byte for byte as a file port gets it.
rm -f out/queue.prn
run laserjet 146 picture.pbm INKM_LPT1="cups:$queue"
run laserjet_file 146 picture.pbm INKM_LPT1=lpt.prn
wait_for out/queue.prn || fail "laserjet: the raw queue wrote nothing"
cmp -s out/queue.prn laserjet_file/lpt.prn || fail "laserjet: the raw queue did not get the job byte for byte"
echo "PASS: laserjet: byte for byte through the raw queue"

# Failures: the alert, the reason on stderr, the screen as it was.
for case in "missing cups:inkmnosuch no.queue" "stopped cups:$stopq stopped"; do
    read -r name setting why <<<"$case"
    start=$(date +%s%N)
    run "$name" 166 picture.pbm INKM_LPT1="$setting"
    took=$(( ($(date +%s%N) - start) / 1000000 ))
    cmp -s "$name/before.pbm" "$name/after.pbm" || fail "$name: the screen is not as it was"
    white=$(pamcut -left 49 -top 71 -width 301 -height 74 "$name/alert.pbm" | pamsumm -sum -brief)
    [ "${white:-0}" -gt 15000 ] || fail "$name: no alert"
    grep -q "not printed: .*${why/./ }" "$name/stderr" || { cat "$name/stderr"; fail "$name: stderr does not say why"; }
    [ "$took" -lt 10000 ] || fail "$name: took $took ms"
    echo "PASS: $name: the alert, and on stderr: $(cat "$name/stderr")"
done
[ -e out/stopped.prn ] && fail "stopped: the stopped printer got the job"

# Esc during a job: the service drops it (it makes no job of it), the queue
# prints nothing.
pbmmake -g 640 480 >large.pbm
rm -f out/pdf.prn
jobs_before=$(lpstat -h "$server" -W all -o | wc -l)
mkdir -p esc
cp INKM.RES esc/
# Half-way through the 480 rows (a row a poll, a virtual millisecond each).
printf 'wait 1000\nkey Alt+P\nclick 60 226\nkey Enter\nwait 240\nkey Esc\nwait 3000\n' >esc/script
(cd esc && env -u PRINTER -u LPDEST -u INKM_LPT1 HOME="$work/home" CUPS_SERVER="$server" INKM_HOST=script:script \
    INKM_LOG=log timeout 60 "$inkm" ../large.pbm >stdout 2>stderr)
grep -q 'pointer busy' esc/log || fail "esc: the job did not run"
sleep 1
[ -e out/pdf.prn ] && fail "esc: the stopped job was printed"
[ "$(lpstat -h "$server" -W all -o | wc -l)" = "$jobs_before" ] || fail "esc: the service holds a job of it"
[ -s esc/stderr ] && { cat esc/stderr; fail "esc: a stopped job is no failure"; }
echo "PASS: esc: the service dropped the job"