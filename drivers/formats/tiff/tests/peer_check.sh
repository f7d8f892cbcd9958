#!/bin/sh
# Cross-checks of the TIFF codec with netpbm and ImageMagick.
#   peer_check.sh PEER_TOOL WORK_DIR
# Files the codec saves, under every value of the TIFF option, must decode
# with the peers to exactly the picture's pixels and carry the compression
# the option asks for; files the peers make, in every one-bit layout they
# write, must load with exactly theirs. The pictures are written here as
# plain PBM (1 black), so their pixels are known. Exits 77 (skipped) when a
# peer is missing.
set -u
tool=$1
work=$2

for t in pnmtotiff tifftopnm pnmtoplainpnm pnminvert /usr/bin/convert /usr/bin/identify; do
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
# 40 x 20: more than one 16 x 16 tile each way, and a part tile at the edges.
awk 'BEGIN { print "P1"; print "40 20"; for (y = 0; y < 20; y++) { s = ""; for (x = 0; x < 40; x++) s = s ((x * y + x + 2 * y) % 3 == 0 || x == y ? "1" : "0"); print s } }' >p40x20.pbm
pictures="p13x5 p1x7 p16x3 p40x20"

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

# Compression and photometric as ImageMagick reads them.
tags() {
    /usr/bin/identify -format '%C %[tiff:photometric]' "$1[0]" 2>/dev/null
}

for p in $pictures; do
    want=$(pixels "$p.pbm")

    # Saved by the codec: Group 4 unless bit 4 (0x10) of the option is set;
    # the other bits change nothing.
    for case in "0 Group4" "0x10 None" "0xFFEF Group4" "0xFFFF None" "0x1000 Group4"; do
        set -- $case
        out="$p-ours-$1.tif"
        if "$tool" save "$1" "$p.pbm" "$out"; then
            [ "$(tags "$out")" = "$2 min-is-white" ] || fail "$out: saved as $(tags "$out"), want $2 min-is-white"
            tifftopnm "$out" >"$out.pnm" 2>/dev/null && [ "$(pixels "$out.pnm")" = "$want" ] ||
                fail "$out: tifftopnm decodes other pixels"
            /usr/bin/convert "$out" -compress none "pbm:$out.im.pbm" &&
                [ "$(pixels "$out.im.pbm")" = "$want" ] || fail "$out: ImageMagick decodes other pixels"
        else
            fail "$out: save answered $?"
        fi
    done
    cmp -s "$p-ours-0.tif" "$p-ours-0xFFEF.tif" || fail "$p: bits other than 4 changed the Group 4 file"
    cmp -s "$p-ours-0x10.tif" "$p-ours-0xFFFF.tif" || fail "$p: bits other than 4 changed the plain file"

    # Made by the peers: loads with their pixels.
    made=""
    i=0
    for c in -none -packbits -lzw -flate -g3 "-g3 -2d" -g4; do
        for s in -minisblack -miniswhite; do
            # Not -lsb2msb: pnmtotiff then tags bits stored MSB first as
            # LSB first, and libtiff (tifftopnm too) reads them reversed;
            # ImageMagick's fill-order=lsb below makes that layout honestly.
            for extra in "" "-rowsperstrip 1"; do
                i=$((i + 1))
                # shellcheck disable=SC2086
                pnmtotiff $c $s $extra "$p.pbm" >"$p-n$i.tif" 2>/dev/null || fail "pnmtotiff $c $s $extra failed"
                echo "$p-n$i.tif pnmtotiff $c $s $extra" >>made.txt
                made="$made $p-n$i.tif"
            done
        done
    done
    for c in None Group4 Fax LZW Zip RLE; do
        for t in "" "-define tiff:tile-geometry=16x16" "-define tiff:rows-per-strip=2" "-define tiff:fill-order=lsb"; do
            i=$((i + 1))
            # shellcheck disable=SC2086
            /usr/bin/convert "$p.pbm" -compress $c $t "$p-i$i.tif" || fail "convert -compress $c $t failed"
            echo "$p-i$i.tif convert -compress $c $t" >>made.txt
            made="$made $p-i$i.tif"
        done
        i=$((i + 1))
        /usr/bin/convert "$p.pbm" -compress "$c" -define quantum:polarity=min-is-black "$p-i$i.tif"
        echo "$p-i$i.tif convert -compress $c min-is-black" >>made.txt
        made="$made $p-i$i.tif"
    done
    # Two pages: the first one is the picture.
    pnminvert "$p.pbm" >"$p-inv.pbm"
    /usr/bin/convert "$p.pbm" "$p-inv.pbm" -compress Group4 "$p-pages.tif"
    echo "$p-pages.tif convert two pages" >>made.txt
    made="$made $p-pages.tif"
    for f in $made; do
        how=$(grep "^$f " made.txt | cut -d' ' -f2-)
        if "$tool" load "$f" "$f.loaded.pbm"; then
            [ "$(pixels "$f.loaded.pbm")" = "$want" ] || fail "$f ($how, $(tags "$f")): loads other pixels"
        else
            fail "$f ($how, $(tags "$f")): load answered $?"
        fi
    done
done

# The Orientation tag: ImageMagick tags the rows as stored and, told to,
# turns them as the tag says; the codec must show that turned picture.
for p in p13x5 p40x20; do
    for o in TopLeft TopRight BottomRight BottomLeft LeftTop RightTop RightBottom LeftBottom; do
        f="$p-orient-$o.tif"
        /usr/bin/convert "$p.pbm" -orient "$o" -compress Group4 "$f" || fail "convert -orient $o failed"
        /usr/bin/convert "$f" -auto-orient -compress none "pbm:$f.shown.pbm" || fail "convert -auto-orient $f failed"
        if "$tool" load "$f" "$f.loaded.pbm"; then
            [ "$(pixels "$f.loaded.pbm")" = "$(pixels "$f.shown.pbm")" ] || fail "$f: loads other pixels than ImageMagick shows"
        else
            fail "$f: load answered $?"
        fi
    done
done

# Deeper images are described with their real depth and refused.
check_deep() {
    file=$1 bits=$2
    [ "$("$tool" header "$file")" = "$3 $bits" ] || fail "$file: header $("$tool" header "$file"), want $3 $bits"
    "$tool" load "$file" deep.pbm
    [ $? -eq 10 ] || fail "$file: not refused with 10"
}
/usr/bin/convert p13x5.pbm -type TrueColor -depth 8 rgb.tif
check_deep rgb.tif 24 "13 5"
/usr/bin/convert p13x5.pbm -type Grayscale -depth 8 grey8.tif
check_deep grey8.tif 8 "13 5"

if [ "$failures" -ne 0 ]; then
    echo "$failures cross-check(s) failed; files in $work"
    exit 1
fi
echo "all cross-checks passed"
