#!/usr/bin/env bash
# SIGTERM and SIGHUP end the program, but a changed picture is first kept as
# a PBM in the state folder, and the next start says that it is there.
#   signal_keeps_picture_test.sh INKM DIST_DIR
set -u
inkm=$1 dist=$2
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
pid=
cp "$dist/INKM.RES" "$work/"
cd "$work" || exit 1
# A box drawn on a new picture, then the program waits for input that never comes.
{
    printf 'key Alt+N\nwait 10\nkey Enter\nwait 100\n'
    printf 'click 56 96\ndrag 200 100 300 150\nsnap ready.pbm\n'
    for i in $(seq 20); do printf 'wait 15000000\n'; done
} >draw.script
printf 'wait 1\n' >idle.script

fail=0
for case in "TERM 143" "HUP 129"; do
    read -r sig status <<<"$case"
    home="$work/home-$sig"
    mkdir -p "$home"
    rm -f ready.pbm
    env -u XDG_STATE_HOME HOME="$home" INKM_HOST=script:draw.script "$inkm" >out 2>err &
    pid=$!
    for i in $(seq 300); do [ -s ready.pbm ] && break; sleep 0.1; done
    kill -"$sig" "$pid"
    wait "$pid"
    got=$?
    pid=
    [ "$got" = "$status" ] || { echo "FAIL: SIG$sig: exit status $got, expected $status"; cat err; fail=1; }
    copy=$(ls "$home"/.local/state/inkwellington/UNTITLED-*.pbm 2>/dev/null | head -1)
    if [ -z "$copy" ]; then
        echo "FAIL: SIG$sig: no recovery copy"; cat err; fail=1; continue
    fi
    grep -qF "the changed picture is kept in $copy" err || { echo "FAIL: SIG$sig: stderr does not say where"; cat err; fail=1; }
    # The copy is the 640 x 480 picture: the box's outline at picture
    # (112, 84)-(212, 134), as netpbm decodes it, and white everywhere else.
    [ "$(pamfile "$copy" | awk '{print $4, $6}')" = "640 480" ] || { echo "FAIL: SIG$sig: copy is not 640 x 480"; fail=1; }
    [ "$(pamcut -left 112 -top 84 -width 101 -height 1 "$copy" | pamsumm -sum -brief)" = 0 ] ||
        { echo "FAIL: SIG$sig: the box's top edge is not in the copy"; fail=1; }
    [ "$(pamsumm -sum -brief "$copy")" = $((640 * 480 - 2 * 101 - 2 * 49)) ] ||
        { echo "FAIL: SIG$sig: the copy holds more than the box"; fail=1; }
    # The next start tells of it.
    env -u XDG_STATE_HOME HOME="$home" INKM_HOST=script:idle.script "$inkm" >out2 2>err2
    grep -q "recovered picture is in $home/.local/state/inkwellington" err2 ||
        { echo "FAIL: SIG$sig: the next start does not tell of the copy"; cat err2; fail=1; }
done
[ $fail = 0 ] && echo "signals keep the changed picture: passed"
exit $fail
