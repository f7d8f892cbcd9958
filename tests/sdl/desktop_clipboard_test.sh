#!/usr/bin/env bash
# The desktop's clipboard both ways, in the real window under Xvfb, with
# xclip as the other program and netpbm as the decoder:
# - Copy offers the selection as image/png and image/bmp: each decodes to
#   exactly the selected pixels of the picture; a requestor gone before
#   its answer changes nothing;
# - before any Copy, Edit > Paste is offered for xclip's picture;
# - Paste right after a Copy takes the program's own clipboard;
# - a two-colour PNG and a two-colour BMP put there by xclip paste pixel
#   for pixel, also a PNG of over a megabyte sent in pieces; a grey and a
#   colour one are made black and white (the question and the method
#   dialog Open uses) keeping their darkness with error diffusion, and a
#   colour photo with the threshold is netpbm's; one larger than the
#   picture window is refused;
# - after the next Copy, Paste takes the program's clipboard again;
# - at the end a clipboard manager that asks gets the last Copy.
#   desktop_clipboard_test.sh INKM DIST_DIR X11_PEER
set -u
peer=$(realpath "$3")
. "$(dirname "$0")/desktop_session.sh" "$1" "$2"
fail=0
failed() { echo "FAIL: $*"; fail=1; }
clip() { xclip -selection clipboard "$@"; }

# The picture: a 200 x 150 checkerboard with a black box and a white one in it.
pbmmake -gray 200 150 >board.pbm
pbmmake -black 40 30 >black.pbm
pbmmake -white 20 10 >white.pbm
pnmpaste black.pbm 30 20 board.pbm | pnmpaste white.pbm 40 25 >picture.pbm
# Screen places: the picture window's corner is at (88, 16); the rectangle
# selection tool is the palette's button at (24, 32).
wx=88 wy=16
start_inkm "$work/picture.pbm"

# pasted_region W H OUT: the picture window's top-left W x H pixels, after
# the pasted selection is put down by a click outside it.
pasted_region() {
    click $((wx + 198)) $((wy + 148))
    shot shot.pbm
    pamcut -left $wx -top $wy -width "$1" -height "$2" shot.pbm >"$3"
}
same() { cmp -s <(pnmtoplainpnm "$1") <(pnmtoplainpnm "$2"); }

# Before any Copy: Edit > Paste (the Edit menu's third item) is offered for
# the picture another program put there, and pastes it.
pbmmake -gray 33 21 | pnminvert | pnmpaste <(pbmmake -black 7 5) 3 4 >two.pbm
pnmtopng two.pbm >two.png
clip -t image/png -i two.png
sleep 0.5
click 145 5
click 165 36
pasted_region 33 21 got.pbm
same got.pbm two.pbm || failed "Edit > Paste did not paste another program's picture before any Copy"
# The picture now has it at its corner.
pnmpaste two.pbm 0 0 picture.pbm >now.pbm

# Copy of picture pixels (20, 10)-(80, 50): 61 x 41.
click 24 32
drag $((wx + 20)) $((wy + 10)) $((wx + 80)) $((wy + 50))
keys alt+c
pamcut -left 20 -top 10 -width 61 -height 41 now.pbm >want.pbm
targets=$(clip -t TARGETS -o 2>&1)
for t in image/png image/bmp; do grep -qx "$t" <<<"$targets" || failed "the clipboard offers no $t: $targets"; done
clip -t image/png -o >copy.png
pngtopnm copy.png | pamthreshold -simple -threshold 0.5 >copy_png.pbm 2>/dev/null
same copy_png.pbm want.pbm || failed "the clipboard's PNG is not the selected pixels ($(pamfile copy_png.pbm 2>&1))"
clip -t image/bmp -o >copy.bmp
bmptopnm copy.bmp 2>/dev/null >copy_bmp.pbm
same copy_bmp.pbm want.pbm || failed "the clipboard's BMP is not the selected pixels ($(pamfile copy_bmp.pbm 2>&1))"

# A requestor that is gone before the answer: the program stays, and serves on.
"$peer" vanish
sleep 0.5
kill -0 "$inkm_pid" 2>/dev/null || failed "a requestor gone before its answer ended the program: $(tail -3 inkm.err)"
clip -t image/png -o >again.png 2>/dev/null
cmp -s again.png copy.png || failed "the clipboard is not served after a requestor went"

# Paste now: the program's own clipboard.
keys alt+v
pasted_region 61 41 got.pbm
same got.pbm want.pbm || failed "Paste after Copy is not the copied selection"

# paste_from_xclip TYPE FILE W H OUT: another program owns the clipboard
# with FILE as TYPE; Paste, and the window's top-left W x H pixels.
paste_from_xclip() {
    clip -t "$1" -i "$2"
    sleep 0.3
    keys alt+v
    pasted_region "$3" "$4" "$5"
}
# Two colours: a pattern of its own (pixels that differ from the picture's).
paste_from_xclip image/png two.png 33 21 got.pbm
same got.pbm two.pbm || failed "a two-colour PNG from xclip did not paste pixel for pixel"
pnmflip -lr two.pbm >two_flipped.pbm
ppmtobmp two_flipped.pbm >two.bmp 2>/dev/null
paste_from_xclip image/bmp two.bmp 33 21 got.pbm
same got.pbm two_flipped.pbm || failed "a two-colour BMP from xclip did not paste pixel for pixel"
# Over a megabyte (a long comment in it): xclip sends it in pieces (INCR).
head -c 900000 /dev/urandom | base64 -w 76 | awk 'NR == 1 { print "Comment", $0; next } { print " " $0 }' >comment.txt
pnmtopng -text comment.txt two.pbm >big.png
[ "$(stat -c %s big.png)" -gt 1100000 ] || failed "test fault: big.png is small"
paste_from_xclip image/png big.png 33 21 got.pbm
same got.pbm two.pbm || failed "a PNG sent in pieces did not paste pixel for pixel"
# Grey and colour keep their darkness within 2 %: grey 191 is a quarter
# black; ImageMagick's rgb(200,100,50) is ppmtopgm's grey 124 (51 % black).
pgmmake 0.75 64 64 | pnmtopng >grey.png
/usr/bin/convert -size 64x64 'xc:rgb(200,100,50)' png24:colour.png
grey=$(pngtopnm colour.png | ppmtopgm | pamcut -width 1 -height 1 | pnmtoplainpnm | tail -1 | tr -d ' ')
# Each asks to convert ("Convert to black and white?": Ok), and the method
# dialog offers error diffusion first (Ok).
for case in "grey.png 191" "colour.png $grey"; do
    read -r file g <<<"$case"
    clip -t image/png -i "$file"; sleep 0.3
    keys alt+v Return Return
    pasted_region 64 64 got.pbm
    # netpbm counts white as 1.
    black=$((4096 - $(pamsumm -sum -brief got.pbm)))
    want=$((4096 * (255 - g) / 255))
    [ $((black - want)) -le 82 ] && [ $((want - black)) -le 82 ] ||
        failed "$file (grey $g) pasted with $black black pixels of 4096, not about $want"
done
# A colour photo made black and white with the threshold (the method
# dialog's fourth box, at (202, 142)) is netpbm's ppmtopgm | pamditherbw -threshold.
/usr/bin/convert -size 160x100 gradient:orange-navy \( -seed 7 -size 160x100 plasma:fractal \) \
    -compose blend -define compose:args=60 -composite -depth 8 photo.ppm
/usr/bin/convert photo.ppm PNG24:photo.png
ppmtopgm photo.ppm | pamditherbw -threshold | pamtopnm >photo_threshold.pbm
clip -t image/png -i photo.png; sleep 0.3
keys alt+v Return
click 202 142
keys Return
pasted_region 160 100 got.pbm
same got.pbm photo_threshold.pbm || failed "a colour photo pasted with the threshold is not netpbm's threshold of its grey"

# Wider than the picture window: "Clipboard too large to paste", nothing pasted.
pbmmake -black 700 20 | pnmtopng >wide.png
clip -t image/png -i wide.png; sleep 0.3
keys alt+v
shot alert.pbm
keys Return
shot after.pbm
cmp -s alert.pbm after.pbm && failed "no alert for a picture wider than the window"

# Copy again: the program's clipboard is the one Paste takes, not xclip's.
# What is copied is what the window shows there now.
shot current.pbm
pamcut -left $((wx + 100)) -top $((wy + 60)) -width 51 -height 41 current.pbm >want2.pbm
click 24 32
drag $((wx + 100)) $((wy + 60)) $((wx + 150)) $((wy + 100))
keys alt+c
keys alt+v
pasted_region 51 41 got.pbm
# The picture window's corner now shows the pasted copy.
same got.pbm want2.pbm || failed "Paste after a new Copy is not that copy"

# The end: a clipboard manager asks for the clipboard and gets the last Copy.
"$peer" manager kept.png >peer.out 2>peer.err &
helper_pids=$!
for i in $(seq 50); do grep -q ready peer.out && break; sleep 0.1; done
kill -TERM "$inkm_pid"
wait "$inkm_pid" 2>/dev/null
inkm_pid=
wait "$helper_pids" 2>/dev/null || failed "the clipboard manager got nothing: $(cat peer.err)"
helper_pids=
if [ -s kept.png ]; then
    pngtopnm kept.png | pamthreshold -simple -threshold 0.5 >kept.pbm 2>/dev/null
    same kept.pbm want2.pbm || failed "the clipboard manager kept something else than the last Copy"
fi

[ $fail = 0 ] && echo "desktop clipboard test passed"
exit $fail
