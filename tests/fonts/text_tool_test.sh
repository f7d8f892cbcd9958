#!/usr/bin/env bash
# The Text tool in the whole program: New, the Text tool, a press, a word
# typed, the insertion ended; the window must show the word's glyph columns
# from the FONT resource of 12-point Sans (family 0), the font a new picture
# types in, at the press, and so must the picture saved as PBM.
#   text_tool_test.sh INKM DIST_DIR FONT_TEXT
set -euo pipefail
inkm=$1 dist=$2 font_text=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$dist/INKM.RES" .
# A PBM opened and closed first makes PBM the type Save as writes.
pbmmake -white 64 64 > TYPE.PBM
word=Hello
x=150 y=100   # the press; the window's top-left is (88, 16)
cat > play.script <<SCRIPT
wait 100
key Alt+Z
key Alt+N
key Enter
wait 100
# Text is palette button 2 (column 0, row 1); Line is button 3.
click 24 64
wait 10
click $x $y
type $word
wait 10
click 300 300
wait 10
click 56 64
wait 10
snap screen.pbm
# Save as... (File menu item 4), the name field, TEXT.
click 70 5
wait 10
click 100 56
wait 10
click 260 86
type TEXT
key Enter
wait 1000
SCRIPT
status=0
INKM_HOST=script:play.script INKM_LOG=log "$inkm" TYPE.PBM >stdout 2>stderr || status=$?
fail=0
failed() { echo "FAIL: $*"; fail=1; }
[ "$status" = 3 ] || failed "exit status $status"
"$font_text" INKM.RES "$word" 0 12 > want.pbm
read -r w h < <(sed -n 2p want.pbm)
ink=$(pnmtoplainpnm want.pbm | tail -n +3 | tr -cd 1 | wc -c)
[ "$ink" -gt 0 ] || failed "the font draws no ink for $word"
plain() { pnmtoplainpnm "$1" | tail -n +3 | tr -cd 01; }
# The word's rectangle holds exactly its glyph columns; the rest of the
# window and of the picture is paper.
check() {  # file left top window-width window-height
    [ -f "$1" ] || { failed "no $1"; return; }
    [ "$(pamcut -left "$2" -top "$3" -width "$w" -height "$h" "$1" | plain /dev/stdin)" = "$(plain want.pbm)" ] ||
        failed "$1: the pixels at the press are not the glyphs of $word"
    local white
    white=$(pamcut -left "$4" -top "$5" -width 536 -height 448 "$1" | pamsumm -sum -brief)
    [ "$white" = $((536 * 448 - ink)) ] || failed "$1: $((536 * 448 - white)) black pixels, the word has $ink"
}
check screen.pbm "$x" "$y" 88 16
check TEXT.PBM $((x - 88)) $((y - 16)) 0 0
[ "$(pamfile TEXT.PBM | awk '{print $4, $6}')" = "640 480" ] || failed "TEXT.PBM is not the 640 x 480 picture"
grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' stderr && failed "a sanitizer reported"
[ $fail = 0 ] || { cat stderr; exit 1; }
echo "ok: $word ($w x $h, $ink ink pixels) at ($x, $y) on screen and in TEXT.PBM"
