#!/bin/sh
# Cross-checks of the GIF codec with netpbm and ImageMagick.
#   peer_check.sh PEER_TOOL WORK_DIR
# Files the codec saves, under every value of the GIF option, must decode
# with the peers to exactly the picture's pixels and carry the signature the
# option asks for; files the peers make in two colours must load with exactly
# their pixels. The pictures are written here as plain PBM (1 black), so
# their pixels are known. Exits 77 (skipped) when a peer is missing.
set -u
tool=$1
work=$2

for t in pamtogif giftopnm pnmtoplainpnm pnminvert pgmtoppm od cmp /usr/bin/convert; do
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
# 23 x 19: rows in every interlace pass.
awk 'BEGIN { print "P1"; print "23 19"; for (y = 0; y < 19; y++) { s = ""; for (x = 0; x < 23; x++) s = s ((x * y + x + 2 * y) % 3 == 0 || x == y ? "1" : "0"); print s } }' >p23x19.pbm
pictures="p13x5 p1x7 p16x3 p23x19"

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

signature() {
    od -An -c -N6 "$1" | tr -d ' '
}

for p in $pictures; do
    want=$(pixels "$p.pbm")
    pnminvert "$p.pbm" >"$p-inv.pbm"
    inverted=$(pixels "$p-inv.pbm")

    # Saved by the codec: GIF89a unless bit 12 (0x1000) of the option is set;
    # the other bits change nothing.
    for case in "0 GIF89a" "0x1000 GIF87a" "0xEFFF GIF89a" "0xFFFF GIF87a" "0x10 GIF89a"; do
        set -- $case
        out="$p-ours-$1.gif"
        if "$tool" save "$1" "$p.pbm" "$out"; then
            [ "$(signature "$out")" = "$2" ] || fail "$out: signature $(signature "$out"), want $2"
            giftopnm "$out" >"$out.pnm" 2>/dev/null && [ "$(pixels "$out.pnm")" = "$want" ] ||
                fail "$out: giftopnm decodes other pixels"
            /usr/bin/convert "$out" -compress none "pbm:$out.im.pbm" &&
                [ "$(pixels "$out.im.pbm")" = "$want" ] || fail "$out: ImageMagick decodes other pixels"
        else
            fail "$out: save answered $?"
        fi
    done
    cmp -s "$p-ours-0.gif" "$p-ours-0xEFFF.gif" || fail "$p: bits other than 12 changed the 89a file"
    cmp -s "$p-ours-0x1000.gif" "$p-ours-0xFFFF.gif" || fail "$p: bits other than 12 changed the 87a file"
    # 87a and 89a differ in the signature's fifth byte only.
    [ "$(cmp -l "$p-ours-0.gif" "$p-ours-0x1000.gif" | awk '{ print $1 }')" = "5" ] ||
        fail "$p: 87a and 89a differ in more than the signature"

    # Made by the peers: loads with their pixels.
    made=""
    i=0
    for opts in "" -interlace -sort -nolzw -noclear "-transparent =white" "-comment made_by_pamtogif" "-interlace -nolzw"; do
        i=$((i + 1))
        # shellcheck disable=SC2086
        pamtogif $opts "$p.pbm" >"$p-n$i.gif" 2>/dev/null || fail "pamtogif $opts failed"
        echo "$p-n$i.gif pamtogif $opts" >>made.txt
        made="$made $p-n$i.gif"
    done
    i=$((i + 1))
    pgmtoppm navy-yellow "$p.pbm" | pamtogif >"$p-n$i.gif" 2>/dev/null
    echo "$p-n$i.gif pamtogif navy for black, yellow for white" >>made.txt
    made="$made $p-n$i.gif"
    /usr/bin/convert "$p.pbm" "$p.png"
    for opts in "" "-interlace GIF" "+map" "-type Palette" "-colors 2" "-monochrome" "PNG"; do
        i=$((i + 1))
        # ImageMagick 6 stores the rows of an interlaced image of 3 or 4 rows
        # in a wrong order (giftopnm and ImageMagick itself read them back
        # changed), so its interlace is checked on taller pictures only.
        if [ "$opts" = "-interlace GIF" ] && [ "$(sed -n 2p "$p.pbm" | cut -d' ' -f2)" -lt 5 ]; then
            continue
        fi
        if [ "$opts" = PNG ]; then
            /usr/bin/convert "$p.png" "$p-i$i.gif"
        else
            # shellcheck disable=SC2086
            /usr/bin/convert "$p.pbm" $opts "$p-i$i.gif" || fail "convert $opts failed"
        fi
        echo "$p-i$i.gif convert $opts" >>made.txt
        made="$made $p-i$i.gif"
    done
    # Two frames: the first one is the picture.
    i=$((i + 1))
    /usr/bin/convert "$p.pbm" "$p-inv.pbm" "$p-i$i.gif"
    echo "$p-i$i.gif convert two frames" >>made.txt
    made="$made $p-i$i.gif"
    for f in $made; do
        how=$(grep "^$f " made.txt | cut -d' ' -f2-)
        if "$tool" load "$f" "$f.loaded.pbm"; then
            [ "$(pixels "$f.loaded.pbm")" = "$want" ] || fail "$f ($how): loads other pixels"
        else
            fail "$f ($how): load answered $?"
        fi
    done
    # Black made yellow and white navy: the brighter colour is still white.
    pgmtoppm yellow-navy "$p.pbm" | pamtogif >"$p-nr.gif" 2>/dev/null
    if "$tool" load "$p-nr.gif" "$p-nr.loaded.pbm"; then
        [ "$(pixels "$p-nr.loaded.pbm")" = "$inverted" ] || fail "$p-nr.gif: yellow did not become white"
    else
        fail "$p-nr.gif: load answered $?"
    fi
done

# Images of more colours are described with their depth and refused.
check_deep() {
    file=$1 bits=$2
    [ "$("$tool" header "$file")" = "$3 $bits" ] || fail "$file: header $("$tool" header "$file"), want $3 $bits"
    "$tool" load "$file" deep.pbm
    [ $? -eq 10 ] || fail "$file: not refused with 10"
}
# 256 rows of gradient: 256 greys.
/usr/bin/convert -size 13x256 gradient: grey.gif
check_deep grey.gif 8 "13 256"
/usr/bin/convert -size 9x4 xc:red xc:lime xc:blue +append four.gif
check_deep four.gif 2 "27 4"

if [ "$failures" -ne 0 ]; then
    echo "$failures cross-check(s) failed; files in $work"
    exit 1
fi
echo "all cross-checks passed"
