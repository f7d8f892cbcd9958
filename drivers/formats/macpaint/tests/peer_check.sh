#!/bin/sh
# Cross-checks of the MacPaint codec with netpbm and ImageMagick.
#   peer_check.sh PEER_TOOL WORK_DIR
# Files the codec saves must decode with the peers to exactly the picture's
# pixels, cropped or padded with white to 576 x 720; files the peers make
# must load with exactly theirs. The pictures are written here as plain PBM
# (1 black), so their pixels are known. Exits 77 (skipped) when a peer is
# missing.
set -u
tool=$(realpath "$1")
work=$2

for t in pbmtomacp macptopbm pnmtoplainpnm pnmpad pamcut pbmmake pnminvert od /usr/bin/convert; do
    if ! command -v "$t" >/dev/null 2>&1; then
        echo "SKIP: $t is missing"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

printf 'P1\n13 5\n1111111111111\n1000000000001\n1011001100101\n1000000000001\n1111111111111\n' >p13x5.pbm
printf 'P1\n1 7\n1\n0\n0\n1\n1\n0\n1\n' >p1x7.pbm
printf 'P1\n16 3\n1010101010101010\n0101010101010101\n1111000011110000\n' >p16x3.pbm
# Larger than a MacPaint page both ways, with black at the far corners so a
# wrong crop shows: a 600 x 740 checkerboard.
pbmmake -g 600 740 | pnmtoplainpnm >p600x740.pbm
# Exactly a page: a 576 x 720 checkerboard, inverted, so both colours meet
# every edge.
pbmmake -g 576 720 | pnminvert | pnmtoplainpnm >p576x720.pbm
pictures="p13x5 p1x7 p16x3 p600x740 p576x720"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# "WIDTH HEIGHT BITS..." of any PBM, whatever its form.
pixels() {
    pnmtoplainpnm "$1" | sed 's/#.*//' | tr -s '[:space:]' '\n' |
        awk 'NR == 1 { next } NR <= 3 { printf "%s ", $0; next } { printf "%s", $0 } END { print "" }'
}

# The picture as a MacPaint page: its top-left 576 x 720, padded with white.
page() {
    w=$(pixels "$1" | cut -d' ' -f1)
    h=$(pixels "$1" | cut -d' ' -f2)
    [ "$w" -gt 576 ] && w=576
    [ "$h" -gt 720 ] && h=720
    pamcut -left 0 -top 0 -width "$w" -height "$h" "$1" |
        pnmpad -white -right $((576 - w)) -bottom $((720 - h)) >"$2"
}

for p in $pictures; do
    page "$p.pbm" "$p-page.pbm"
    want=$(pixels "$p-page.pbm")

    # Saved by the codec, under every value of the option's bit and with
    # other bits set: both peers decode the picture's page.
    for option in 0 1 2 3 0xFFFD 0xFFFF; do
        out="$p-ours-$option.mac"
        "$tool" save "$option" "$p.pbm" "$out"
        code=$?
        if [ $code -ne 0 ]; then
            fail "$p: save with option $option answered $code"
            continue
        fi
        case $option in
        0 | 1 | 0xFFFD) macbinary=yes ;;
        *) macbinary=no ;;
        esac
        kind=$(od -An -c -j65 -N4 "$out" | tr -d ' ')
        if [ $macbinary = yes ]; then
            [ "$kind" = PNTG ] || fail "$out: no MacBinary header (type '$kind')"
            macptopbm -extraskip 128 "$out" >"$out-skip.pbm" 2>/dev/null &&
                [ "$(pixels "$out-skip.pbm")" = "$want" ] || fail "$out: macptopbm -extraskip 128 decodes other pixels"
            # ImageMagick reads MacPaint only behind a 128-byte header.
            /usr/bin/convert "$out" -compress none "pbm:$out-im.pbm" 2>/dev/null &&
                [ "$(pixels "$out-im.pbm")" = "$want" ] || fail "$out: ImageMagick decodes other pixels"
        else
            [ "$(od -An -tu1 -N4 "$out" | tr -s ' ')" = " 0 0 0 2" ] || fail "$out: does not start with version 2"
        fi
        # macptopbm finds a MacBinary header by itself.
        macptopbm "$out" >"$out-netpbm.pbm" 2>/dev/null &&
            [ "$(pixels "$out-netpbm.pbm")" = "$want" ] || fail "$out: macptopbm decodes other pixels"
    done

    # Made by netpbm (packed and not packed): loads with its pixels. A
    # picture smaller than a page is centred by pbmtomacp; macptopbm says
    # where.
    pbmtomacp "$p.pbm" >"$p-n.mac" 2>/dev/null
    pbmtomacp -norle "$p.pbm" >"$p-nr.mac" 2>/dev/null
    for f in n nr; do
        file="$p-$f.mac"
        theirs=$(macptopbm "$file" 2>/dev/null >"$file-netpbm.pbm" && pixels "$file-netpbm.pbm")
        [ "$("$tool" header "$file")" = "576 720 1" ] || fail "$file: header $("$tool" header "$file")"
        if "$tool" load "$file" "$file-loaded.pbm"; then
            [ "$(pixels "$file-loaded.pbm")" = "$theirs" ] || fail "$file: loads other pixels"
        else
            fail "$file: load answered $?"
        fi
    done
done

# A page made by netpbm from a page-sized picture holds that picture.
pbmtomacp p576x720.pbm >page.mac 2>/dev/null
"$tool" load page.mac page-loaded.pbm &&
    [ "$(pixels page-loaded.pbm)" = "$(pixels p576x720.pbm)" ] || fail "page.mac: loads other pixels"

echo "ImageMagick writes no MacPaint: no files of its making are loaded"
if [ "$failures" -ne 0 ]; then
    echo "$failures cross-check(s) failed; files in $work"
    exit 1
fi
echo "all cross-checks passed"
