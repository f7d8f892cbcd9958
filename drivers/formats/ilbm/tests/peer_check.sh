#!/bin/sh
# Cross-checks of the ILBM codec with netpbm (ImageMagick neither reads nor
# writes ILBM).
#   peer_check.sh PEER_TOOL WORK_DIR
# Files the codec saves must decode with ilbmtoppm to exactly the picture's
# pixels; files ppmtoilbm makes must load with exactly theirs. The pictures
# are written here as plain PBM (1 black), so their pixels are known.
# Exits 77 (skipped) when a peer is missing.
set -u
tool=$(realpath "$1")
work=$2

for t in ppmtoilbm ilbmtoppm ppmtoppm ppmtopgm pgmtopbm pgmtoppm pnmtoplainpnm pnminvert pbmmake od; do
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
# Wide enough for packets of 128 bytes: a 1100 x 4 checkerboard.
pbmmake -g 1100 4 | pnmtoplainpnm >p1100x4.pbm
pictures="p13x5 p1x7 p16x3 p9x9 p1100x4"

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

# An ILBM as ilbmtoppm decodes it, black and white as a PBM.
decoded() {
    ilbmtoppm "$1" 2>/dev/null | ppmtopgm | pgmtopbm -threshold -value 0.5 >"$2"
}

# BMHD's planes, masking and compression bytes (a file we saved puts BMHD
# first, at 20).
bmhd() {
    od -An -tu1 -j28 -N3 "$1" | tr -s ' ' | sed 's/^ //'
}

for p in $pictures; do
    want=$(pixels "$p.pbm")
    inverted=$(pnminvert "$p.pbm" >"$p-inv.pbm" && pixels "$p-inv.pbm")

    # Saved by the codec under every value of the option's bit and with
    # other bits set: one plane, packed unless bit 0 is set, and ilbmtoppm
    # decodes the picture's pixels.
    for option in 0 1 2 0xFFFE 0xFFFF; do
        out="$p-ours-$option.lbm"
        "$tool" save "$option" "$p.pbm" "$out"
        code=$?
        if [ $code -ne 0 ]; then
            fail "$p: save with option $option answered $code"
            continue
        fi
        case $option in
        0 | 2 | 0xFFFE) header="1 0 1" ;;
        *) header="1 0 0" ;;
        esac
        [ "$(bmhd "$out")" = "$header" ] || fail "$out: BMHD planes, masking, compression $(bmhd "$out"), want $header"
        decoded "$out" "$out-netpbm.pbm" && [ "$(pixels "$out-netpbm.pbm")" = "$want" ] ||
            fail "$out: ilbmtoppm decodes other pixels"
    done

    # Made by netpbm, packed and not, from the PBM and from a PPM: loads
    # with its pixels.
    ppmtoilbm "$p.pbm" >"$p-n.lbm" 2>/dev/null
    ppmtoilbm -nocompress "$p.pbm" >"$p-nn.lbm" 2>/dev/null
    ppmtoilbm -cmethod none "$p.pbm" >"$p-nm.lbm" 2>/dev/null
    ppmtoppm <"$p.pbm" | ppmtoilbm -maxplanes 1 >"$p-np.lbm" 2>/dev/null
    ppmtoppm <"$p.pbm" | ppmtoilbm -fixplanes 1 -compress >"$p-nf.lbm" 2>/dev/null
    for f in n nn nm np nf; do
        file="$p-$f.lbm"
        decoded "$file" "$file-netpbm.pbm"
        [ "$(pixels "$file-netpbm.pbm")" = "$want" ] || fail "$file: ilbmtoppm itself disagrees"
        if "$tool" load "$file" "$file-loaded.pbm"; then
            [ "$(pixels "$file-loaded.pbm")" = "$want" ] || fail "$file: loads other pixels"
        else
            fail "$file: load answered $?"
        fi
    done
    # Black made yellow and white navy: the brighter colour is white.
    pgmtoppm yellow-navy "$p.pbm" | ppmtoilbm >"$p-ny.lbm" 2>/dev/null
    if "$tool" load "$p-ny.lbm" "$p-ny-loaded.pbm"; then
        [ "$(pixels "$p-ny-loaded.pbm")" = "$inverted" ] || fail "$p-ny.lbm: yellow did not become white"
    else
        fail "$p-ny.lbm: load answered $?"
    fi
done

# Deeper pictures are described with their real depth and refused.
check_deep() {
    file=$1
    [ "$("$tool" header "$file")" = "$2" ] || fail "$file: header $("$tool" header "$file"), want $2"
    "$tool" load "$file" deep.pbm
    [ $? -eq 10 ] || fail "$file: not refused with 10"
}
printf 'P3\n4 1\n255\n0 0 0  255 0 0  0 255 0  255 255 255\n' >four.ppm
ppmtoilbm four.ppm >four.lbm 2>/dev/null
check_deep four.lbm "4 1 2"
ppmtoilbm -24force four.ppm >rgb.lbm 2>/dev/null
check_deep rgb.lbm "4 1 24"

echo "ImageMagick reads and writes no ILBM: not cross-checked with it"
if [ "$failures" -ne 0 ]; then
    echo "$failures cross-check(s) failed; files in $work"
    exit 1
fi
echo "all cross-checks passed"
