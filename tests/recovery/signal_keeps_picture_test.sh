#!/usr/bin/env bash
# SIGTERM and SIGHUP end the program, but a changed picture is first kept as
# a PBM in the state folder, and the next start says that it is there. Two
# copies ended by one logout keep a copy each, under names of their own, each
# on the disk before it takes its name.
#   signal_keeps_picture_test.sh INKM DIST_DIR
set -u
inkm=$(realpath "$1") dist=$(realpath "$2")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cp "$dist/INKM.RES" "$work/"
cd "$work" || exit 1

# A new picture with a box dragged from screen (200, 100) to X2 Y2, a snap
# to SNAP when it is drawn, then a wait for input that never comes.
draw_script() { # SCRIPT SNAP X2 Y2
    {
        printf 'key Alt+N\nwait 10\nkey Enter\nwait 100\n'
        printf 'click 56 96\ndrag 200 100 %s %s\nsnap %s\n' "$3" "$4" "$2"
        for i in $(seq 20); do printf 'wait 15000000\n'; done
    } >"$1"
}
# The picture is 640 x 480 and the screen's (200, 100) is its (112, 84):
# a box to screen (300, 150) is the outline (112, 84)-(212, 134), 101 x 51;
# one to (250, 250) is (112, 84)-(162, 234), 51 x 151.
draw_script wide.script wide.pbm 300 150
draw_script tall.script tall.pbm 250 250
wide_white=$((640 * 480 - 2 * 101 - 2 * 49))
tall_white=$((640 * 480 - 2 * 51 - 2 * 149))
printf 'wait 1\n' >idle.script

fail=0
failed() { echo "FAIL: $*"; fail=1; }
# Starts the program in the background with HOME=$1 and the rest as its
# command, SNAP removed first so that wait_for sees this run's; `started` is
# its pid.
start() { # HOME SCRIPT SNAP ERR COMMAND...
    local home=$1 script=$2 snap=$3 err=$4
    shift 4
    rm -f "$snap"
    env -u XDG_STATE_HOME HOME="$home" INKM_HOST=script:"$script" "$@" >/dev/null 2>"$err" &
    started=$!
}
wait_for() { for i in $(seq 300); do [ -s "$1" ] && return; sleep 0.1; done; }
# The file the program's stderr names as its kept copy.
kept_in() { sed -n 's/.*the changed picture is kept in \(.*\)$/\1/p' "$1"; }
# What a kept copy must hold: a 640 x 480 picture with that box only.
check_copy() { # WHAT COPY WHITE_PIXELS
    [ -n "$2" ] && [ -f "$2" ] || { failed "$1: no recovery copy at \"$2\""; return; }
    [ "$(pamfile "$2" | awk '{print $4, $6}')" = "640 480" ] || failed "$1: copy is not 640 x 480"
    [ "$(pamcut -left 112 -top 84 -width 51 -height 1 "$2" | pamsumm -sum -brief)" = 0 ] ||
        failed "$1: the box's top edge is not in the copy"
    [ "$(pamsumm -sum -brief "$2")" = "$3" ] || failed "$1: the copy is not the picture with its box"
}

for case in "TERM 143" "HUP 129"; do
    read -r sig status <<<"$case"
    home="$work/home-$sig"
    mkdir -p "$home"
    start "$home" wide.script wide.pbm err "$inkm"
    pid=$started
    wait_for wide.pbm
    kill -"$sig" "$pid"
    wait "$pid"
    got=$?
    [ "$got" = "$status" ] || { failed "SIG$sig: exit status $got, expected $status"; cat err; }
    copy=$(kept_in err)
    [[ "$copy" == "$home"/.local/state/inkwellington/UNTITLED-*.pbm ]] ||
        { failed "SIG$sig: stderr does not say where in the state folder"; cat err; }
    check_copy "SIG$sig" "$copy" "$wide_white"
    # The next start tells of it.
    env -u XDG_STATE_HOME HOME="$home" INKM_HOST=script:idle.script "$inkm" >out2 2>err2
    grep -q "recovered picture is in $home/.local/state/inkwellington" err2 ||
        { failed "SIG$sig: the next start does not tell of the copy"; cat err2; }
done

# --- One logout ends two copies with untitled pictures at the same moment:
# each keeps its own picture under the name it says, and neither replaces
# the other's. Three rounds into one folder: six copies, six names.
home="$work/home-logout"
mkdir -p "$home"
for round in 1 2 3; do
    start "$home" wide.script wide.pbm err-wide "$inkm"
    a=$started
    start "$home" tall.script tall.pbm err-tall "$inkm"
    b=$started
    wait_for wide.pbm
    wait_for tall.pbm
    kill -TERM "$a" "$b"
    wait "$a" "$b"
    check_copy "logout round $round, first copy" "$(kept_in err-wide)" "$wide_white"
    check_copy "logout round $round, second copy" "$(kept_in err-tall)" "$tall_white"
    [ "$(kept_in err-wide)" != "$(kept_in err-tall)" ] || failed "logout round $round: both name one file"
done
count=$(ls "$home"/.local/state/inkwellington | grep -c '^UNTITLED-.*\.pbm$')
[ "$count" = 6 ] || failed "logout: $count copies kept of 6: $(ls -A "$home"/.local/state/inkwellington)"
[ -z "$(ls -A "$home"/.local/state/inkwellington | grep -v '\.pbm$')" ] ||
    failed "logout: left $(ls -A "$home"/.local/state/inkwellington)"

# --- The copy is on the disk before it takes its name, and the folder after.
if strace -o /dev/null true 2>/dev/null; then
    home="$work/home-synced"
    mkdir -p "$home"
    start "$home" wide.script wide.pbm err strace -f -o trace \
        -e trace=fsync,fdatasync,sync,syncfs,rename,renameat,renameat2,link,linkat "$inkm"
    tracer=$started
    wait_for wide.pbm
    kill -TERM "$(pgrep -P "$tracer")"
    wait "$tracer"
    copy=$(kept_in err)
    check_copy "synced" "$copy" "$wide_white"
    # The calls in order: a sync, the name given to the copy, a sync.
    order=$(grep -E '^[0-9]+ +[a-z0-9]+\(' trace | grep -v -e resumed -e unfinished |
        sed -E "s|^[0-9]+ +([a-z0-9]+)\(.*\"${copy##*/}\".*|\1-onto-copy|; s/^[0-9]+ +([a-z0-9]+)\(.*/\1/" |
        sed -E 's/^(fsync|fdatasync|sync|syncfs)$/sync/' | tr '\n' ' ')
    [[ "$order" == *"sync "*"-onto-copy sync "* ]] || failed "synced: calls in order: $order"
else
    echo "skipped: strace cannot trace here"
fi

[ $fail = 0 ] && echo "signals keep the changed picture: passed"
exit $fail
