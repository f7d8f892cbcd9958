#!/usr/bin/env bash
# Files dropped on the real window under Xvfb, dragged there over XDND by a
# client of the test's own: a drop on an open dialog waits until it is
# closed, then opens; a file no driver reads gets Open's alert and leaves
# the changed picture as it was, unasked; a drop on a changed picture asks
# first: Cancel keeps it, Yes saves it and opens the dropped file.
#   desktop_drop_test.sh INKM DIST_DIR X11_PEER
set -u
peer=$(realpath "$3")
. "$(dirname "$0")/desktop_session.sh" "$1" "$2"
fail=0
failed() { echo "FAIL: $*"; fail=1; }

# Two pictures that differ everywhere, in a folder with a space in its name.
mkdir -p "$work/my pictures"
first="$work/my pictures/first one.pbm" second="$work/my pictures/second.pbm"
# (The desktop's pattern is a checkerboard too: the black bar tells them apart.)
pbmmake -gray 120 80 | pnmpaste <(pbmmake -black 100 6) 10 60 >"$first"
pnminvert "$first" >"$second"
printf 'not a picture\n' >"$work/my pictures/notes.txt"
wx=88 wy=16
start_inkm

# drop PATH: XDND from the peer onto the middle of the window.
drop() {
    read -r x y < <(xdotool getwindowgeometry --shell "$wid" | awk -F= '/^X=/ { x = $2 } /^Y=/ { y = $2 } END { print x + 300, y + 300 }')
    "$peer" drop "$wid" "$x" "$y" "$1" >peer.out 2>peer.err || failed "the drop of $(basename "$1") was not taken: $(cat peer.err)"
    sleep 1
}
# shows PICTURE: the picture window's corner shows it.
shows() {
    shot shot.pbm
    read -r _ _ w h < <(pamfile <"$1" | grep -oE '[0-9]+ by [0-9]+' | tr -d by | awk '{ print "x x", $1, $2 }')
    cmp -s <(pamcut -left $wx -top $wy -width "$w" -height "$h" shot.pbm | pnmtoplainpnm) <(pnmtoplainpnm <"$1")
}
# same_screen A B
same_screen() { cmp -s "$1" "$2"; }
# The picture's corner, where the box is drawn, of a snapshot.
corner() { pamcut -left $wx -top $wy -width 120 -height 80 "$1"; }

# The New dialog is open: the drop waits; Cancel closes it and the file opens.
keys alt+n
shot before.pbm
drop "$first"
shot during.pbm
same_screen before.pbm during.pbm || failed "the drop acted while the New dialog was open"
keys Escape
sleep 1
shows "$first" || failed "the file dropped on the dialog did not open once it closed"

# The picture changed: a box drawn with the Box tool (palette (56, 96)).
click 56 96
drag $((wx + 10)) $((wy + 10)) $((wx + 40)) $((wy + 30))
shot changed.pbm
# A file no driver reads: the alert, and nothing asked or lost.
drop "$work/my pictures/notes.txt"
shot alert.pbm
same_screen alert.pbm changed.pbm && failed "no alert for a file of no known type"
keys Return
sleep 0.5
shot after_alert.pbm
corner changed.pbm >changed_picture.pbm
corner after_alert.pbm >after_picture.pbm
same_screen changed_picture.pbm after_picture.pbm || failed "the changed picture did not stay after the alert"

# The second picture dropped: the question; Cancel keeps the changed picture.
drop "$second"
shot question.pbm
same_screen question.pbm after_alert.pbm && failed "no question before closing the changed picture"
keys Escape
sleep 0.5
shot kept.pbm
corner kept.pbm >kept_picture.pbm
same_screen changed_picture.pbm kept_picture.pbm || failed "Cancel did not keep the changed picture"
# Dropped again: Yes saves it (over its file: Ok), then the second opens.
drop "$second"
keys Return
sleep 0.5
keys Return
sleep 1.5
shows "$second" || failed "the second picture did not open after Yes"
stop_inkm
# The saved file is the changed picture, as netpbm reads it.
cmp -s <(pnmtoplainpnm <"$first") <(pnmtoplainpnm <changed_picture.pbm) ||
    failed "Yes did not save the changed picture over its file"

[ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"
[ $fail = 0 ] && echo "desktop drop test passed"
exit $fail
