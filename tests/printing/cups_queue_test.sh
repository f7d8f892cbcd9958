#!/usr/bin/env bash
# Printing to a real print queue: a cupsd of the test's own (its own
# configuration folder, port and spool, on 127.0.0.1), a raw queue whose
# device writes the job to a file, the program printing through
#   INKM_LPT1="|lp -h 127.0.0.1:PORT -d QUEUE -o raw"
# and Ghostscript rendering what the queue wrote, which must be the picture.
#   cups_queue_test.sh INKM DIST_DIR PRINT_CHECK
# Exit 77 (skipped) only when cupsd cannot be started here.
set -uo pipefail
inkm=$1 dist=$2 check=$3
for tool in cupsd lpadmin lp lpstat gs pbmmake; do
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
