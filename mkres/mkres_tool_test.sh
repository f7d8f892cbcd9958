#!/usr/bin/env bash
# mkres end to end on the INKM.RES the build made:
#   mkres_tool_test.sh MKRES INKM.RES
# The listing must show the 16 icons, the two pictures and the fonts; extracted pictures
# decoded by netpbm must equal their text-art sources; bad input must fail
# with a message and leave nothing behind.
set -euo pipefail
mkres=$1
res=$2
src=$(cd "$(dirname "$0")/.." && pwd)/assets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$mkres" --list "$res" >"$work/list"
cat "$work/list"
grep -qx 'description "Inkwellington resources"' "$work/list" || fail "description"
for n in $(seq 0 15); do
    grep -Eq "^ +[0-9]+  ICON  +$n  +132  32x32\$" "$work/list" || fail "ICON $n not a 32x32 block"
done
[ "$(grep -c '  ICON  ' "$work/list")" -eq 16 ] || fail "not exactly 16 icons"
[ "$(grep -c '  UNI_  ' "$work/list")" -eq 1 ] || fail "not exactly one UNI_"
[ "$(grep -c '  BTMP  ' "$work/list")" -eq 1 ] || fail "not exactly one BTMP"
grep -Eq '  UNI_  .*  256x[0-9]+$' "$work/list" || fail "UNI_ is not 256 pixels wide"

# An image block (1 = white) as PBM (1 = black): same padded rows, inverted.
block_to_pbm() {
    local w h
    w=$(( $(od -An -tu2 -N2 "$1") + 1 ))
    h=$(( $(od -An -tu2 -j2 -N2 "$1") + 1 ))
    { printf 'P4\n%d %d\n' "$w" "$h"; tail -c +5 "$1" | perl -0777 -pe '$_ = ~$_'; } >"$2"
}
# Text art ('#' black, '.' white, ';' comments) as plain PBM.
art_to_pbm() {
    grep -v '^;' "$1" | sed 's/[[:space:]]*$//' | grep -v '^$' >"$work/rows"
    { printf 'P1\n%d %d\n' "$(head -n1 "$work/rows" | tr -d '\n' | wc -c)" "$(wc -l <"$work/rows")"
      sed 's/#/1 /g; s/\./0 /g' "$work/rows"; } >"$2"
}
check_picture() {  # TYPE NUMBER ART
    "$mkres" --extract "$res" "$1" "$2" "$work/block" || fail "extract $1 $2"
    block_to_pbm "$work/block" "$work/got.pbm"
    art_to_pbm "$3" "$work/want.pbm"
    cmp -s <(pnmtoplainpnm "$work/got.pbm" | tail -n +3 | tr -d ' \n') \
           <(pnmtoplainpnm "$work/want.pbm" | tail -n +3 | tr -d ' \n') || fail "$1 $2 differs from $3"
}
check_picture BTMP 0 "$src/pictures/startup.art"
check_picture UNI_ 0 "$src/pictures/about.art"
check_picture ICON 13 "$src/icons/13-magnify.art"
# The reserved number asks for the first entry of the type.
"$mkres" --extract "$res" ICON 4294967295 "$work/first"
"$mkres" --extract "$res" ICON 0 "$work/zero"
cmp -s "$work/first" "$work/zero" || fail "reserved number is not the first icon"

# Errors: a message, a non-zero status, no output file.
printf 'not a resource file at all, but long enough to hold a header......................\n' >"$work/junk"
if "$mkres" --list "$work/junk" 2>"$work/err"; then fail "--list accepted junk"; fi
grep -q "is not a resource file" "$work/err" || fail "no message for junk"
if "$mkres" --extract "$res" ICON 16 "$work/none" 2>"$work/err"; then fail "extracted a missing entry"; fi
[ ! -e "$work/none" ] || fail "output written for a missing entry"
printf 'ICON 0 image missing.art\nICON x image a.art\n' >"$work/bad.manifest"
if "$mkres" build "$work/bad.manifest" "$work/out.res" 2>"$work/err"; then fail "built a bad manifest"; fi
grep -q "bad.manifest:1" "$work/err" && grep -q "bad.manifest:2" "$work/err" || fail "errors do not name both lines"
[ ! -e "$work/out.res" ] && [ ! -e "$work/out.res.part" ] || fail "bad build left a file"

# Fonts: 17 sizes of each family; an extracted font is a picture of its
# strip, as wide as its rows' bits and as high as its rows, with ink in it.
for face in '"Sans"' '"Serif"' '"Sans Mono"' '"Sans Bold"'; do
    [ "$(grep -c "  FONT  .*  $face family" "$work/list")" -eq 17 ] || fail "not 17 sizes of $face"
done
"$mkres" --extract "$res" FONT 6 "$work/font.pbm" >"$work/summary" || fail "extract FONT 6"
cat "$work/summary"
read -r rows bytes < <(sed -E 's/.* ([0-9]+) rows of ([0-9]+) bytes.*/\1 \2/' "$work/summary")
pamfile "$work/font.pbm" | grep -q "PBM raw, $((bytes * 8)) by $rows" || fail "FONT 6 strip is not a ${bytes}x8 by $rows PBM"
[ "$(pnmtoplainpnm "$work/font.pbm" | tail -n +3 | tr -cd 1 | wc -c)" -gt 0 ] || fail "FONT 6 strip has no ink"

# A font file that is missing or not a font: the build says which, once.
printf 'FONT 0 font "%s/no-such-font.ttf" family=0 name="Gone"\n' "$work" >"$work/gone.manifest"
printf 'FONT 0 font "%s/junk" family=0 name="Junk"\n' "$work" >"$work/junk.manifest"
if "$mkres" build "$work/gone.manifest" "$work/out.res" 2>"$work/err"; then fail "built without its font"; fi
grep -q "gone.manifest:1: cannot read $work/no-such-font.ttf: no such file" "$work/err" || fail "no message for a missing font"
[ "$(grep -c no-such-font "$work/err")" -eq 1 ] || fail "the missing font is not named exactly once"
if "$mkres" build "$work/junk.manifest" "$work/out.res" 2>"$work/err"; then fail "built from junk"; fi
grep -q "$work/junk: not a font file FreeType can read" "$work/err" || fail "no message for a junk font"
[ "$(grep -c "not a font file" "$work/err")" -eq 1 ] || fail "the junk font is not named exactly once"
# A size too large for one resource is refused, not written broken.
printf 'FONT 0 font "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" family=0 name="Sans" sizes=36,72\n' >"$work/big.manifest"
if "$mkres" build "$work/big.manifest" "$work/out.res" 2>"$work/err"; then fail "built a 72-point font"; fi
grep -q "at 72 points: the font needs [0-9]* bytes, a resource holds at most 65535" "$work/err" || fail "no message for a font too large"
[ ! -e "$work/out.res" ] && [ ! -e "$work/out.res.part" ] || fail "a failed font build left a file"
echo "mkres tool: all checks passed"
