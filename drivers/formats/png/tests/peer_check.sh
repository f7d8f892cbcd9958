#!/bin/sh
# Cross-checks of the PNG codec with netpbm and ImageMagick.
#   peer_check.sh PEER_TOOL WORK_DIR
# Files the codec saves must decode with the peers to exactly the picture's
# pixels; files the peers make must load with exactly theirs. The pictures
# are written here as plain PBM (1 black), so their pixels are known.
# Exits 77 (skipped) when a peer is missing.
set -u
tool=$1
work=$2

for t in pnmtopng pngtopam pnmtoplainpnm pnminvert pgmtoppm pgmramp od /usr/bin/convert; do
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
printf 'P1\n9 9\n100000001\n010000010\n001000100\n000101000\n000010000\n000101000\n001000100\n010000010\n100000001\n' >p9x9.pbm
pictures="p13x5 p1x7 p16x3 p9x9"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# "WIDTH HEIGHT BITS..." of any PNM, whatever its form.
pixels() {
    pnmtoplainpnm "$1" | sed 's/#.*//' | tr -s '[:space:]' '\n' |
        awk 'NR == 1 { next } NR <= 3 { printf "%s ", $0; next } { printf "%s", $0 } END { print "" }'
}

# depth, colour type and interlace of a PNG's IHDR.
ihdr() {
    od -An -tu1 -j24 -N5 "$1" | awk '{ print $1, $2, $5 }'
}

for p in $pictures; do
    want=$(pixels "$p.pbm")
    inverted=$(pnminvert "$p.pbm" >"$p-inv.pbm" && pixels "$p-inv.pbm")

    # Saved by the codec: one-bit grey without interlace, the picture's pixels.
    if "$tool" save "$p.pbm" "$p-ours.png"; then
        [ "$(ihdr "$p-ours.png")" = "1 0 0" ] || fail "$p: saved IHDR is $(ihdr "$p-ours.png")"
        pngtopam "$p-ours.png" >"$p-netpbm.pnm" && [ "$(pixels "$p-netpbm.pnm")" = "$want" ] ||
            fail "$p: pngtopam decodes other pixels"
        /usr/bin/convert "$p-ours.png" -compress none "pbm:$p-im.pbm" &&
            [ "$(pixels "$p-im.pbm")" = "$want" ] || fail "$p: ImageMagick decodes other pixels"
    else
        fail "$p: save answered $?"
    fi

    # Made by the peers: loads with their pixels.
    pnmtopng "$p.pbm" >"$p-n.png" 2>/dev/null
    pnmtopng -interlace "$p.pbm" >"$p-ni.png" 2>/dev/null
    pnmtopng -transparent =white "$p.pbm" >"$p-nt.png" 2>/dev/null
    pgmtoppm navy-yellow "$p.pbm" | pnmtopng >"$p-nc.png" 2>/dev/null
    /usr/bin/convert "$p.pbm" -type Palette "$p-ip.png"
    /usr/bin/convert "$p.pbm" -type Bilevel "$p-ib.png"
    /usr/bin/convert "$p.pbm" "PNG8:$p-i8.png"
    /usr/bin/convert "$p.pbm" -interlace PNG "$p-ii.png"
    for f in n ni nt nc ip ib i8 ii; do
        if "$tool" load "$p-$f.png" "$p-$f-loaded.pbm"; then
            [ "$(pixels "$p-$f-loaded.pbm")" = "$want" ] ||
                fail "$p-$f.png (IHDR $(ihdr "$p-$f.png")): loads other pixels"
        else
            fail "$p-$f.png (IHDR $(ihdr "$p-$f.png")): load answered $?"
        fi
    done
    # Black made yellow and white navy: the brighter colour is still white.
    pgmtoppm yellow-navy "$p.pbm" | pnmtopng >"$p-nr.png" 2>/dev/null
    if "$tool" load "$p-nr.png" "$p-nr-loaded.pbm"; then
        [ "$(pixels "$p-nr-loaded.pbm")" = "$inverted" ] || fail "$p-nr.png: yellow did not become white"
    else
        fail "$p-nr.png: load answered $?"
    fi
done

# Deeper images are described with their real depth and refused.
check_deep() {
    file=$1 bits=$2
    [ "$("$tool" header "$file")" = "$3 $bits" ] || fail "$file: header $("$tool" header "$file"), want $3 $bits"
    "$tool" load "$file" deep.pbm
    [ $? -eq 10 ] || fail "$file: not refused with 10"
}
/usr/bin/convert p13x5.pbm PNG24:rgb.png
check_deep rgb.png 24 "13 5"
# 256 levels: pnmtopng keeps all eight bits.
pgmramp -lr 256 2 | pnmtopng >grey8.png 2>/dev/null
check_deep grey8.png 8 "256 2"

if [ "$failures" -ne 0 ]; then
    echo "$failures cross-check(s) failed; files in $work"
    exit 1
fi
echo "all cross-checks passed"
