#!/usr/bin/env bash
# Pictures made by netpbm and ImageMagick open in the program with exactly
# their pixels, and what the program saves decodes with those peers to
# exactly the picture's pixels. One row per maker and format.
#   open_save_test.sh INKM DIST_DIR
set -uo pipefail
inkm=$1 dist=$2
for t in pbmmake pnmpad pamcut pnmtoplainpnm ppmtopcx pcxtoppm pnmtopng pngtopam ppmtoilbm ilbmtoppm \
         pnmtotiff tifftopnm pamtogif giftopnm ppmtobmp bmptopnm pbmtoxbm xbmtopbm macptopbm; do
    command -v $t >/dev/null || { echo "SKIP: $t missing"; exit 77; }
done
[ -x /usr/bin/convert ] || { echo "SKIP: ImageMagick missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$dist/INKM.RES" .
fail=0

# 61 x 37 of grey dither padded white to 64 x 39: the window shows it at (88, 16).
pbmmake -gray 61 37 | pnmpad -white -left 3 -top 2 > src.pbm
pnmtoplainpnm src.pbm > want.txt
W=64 H=39

# Decoders to a plain PBM, per format.
to_bits() { ppmtopgm 2>/dev/null | pgmtopbm -threshold; }
decode() {  # FORMAT FILE
    case $1 in
        PCX) pcxtoppm "$2" | to_bits ;;
        PNG) pngtopam "$2" ;;
        MAC) macptopbm "$2" | pamcut -width $W -height $H ;;  # the page is 576 x 720
        LBM|IFF) ilbmtoppm "$2" | to_bits ;;
        TIF) tifftopnm "$2" 2>/dev/null ;;
        GIF) giftopnm "$2" ;;
        BMP) bmptopnm "$2" 2>/dev/null | to_bits ;;
        PBM) cat "$2" ;;
        XBM) xbmtopbm "$2" ;;
    esac | pnmtoplainpnm
}

rows=(
    "netpbm PCX|ppmtopcx src.pbm"
    "imagemagick PCX|pamtogif src.pbm | /usr/bin/convert gif:- PCX:-"  # a two-colour picture gives 1-bit PCX
    "netpbm PNG|pnmtopng src.pbm"
    "imagemagick PNG|/usr/bin/convert src.pbm PNG:-"
    "imagemagick-palette PNG|/usr/bin/convert src.pbm -type Palette PNG8:-"
    "netpbm LBM|ppmtoilbm src.pbm"
    "netpbm IFF|ppmtoilbm -nocompress src.pbm"
    "netpbm-g4 TIF|pnmtotiff -g4 src.pbm"
    "imagemagick-lzw TIF|/usr/bin/convert src.pbm -compress LZW TIFF:-"
    "netpbm GIF|pamtogif src.pbm"
    "imagemagick GIF|/usr/bin/convert src.pbm GIF:-"
    "netpbm BMP|ppmtobmp -bpp=1 src.pbm"
    "imagemagick BMP|/usr/bin/convert src.pbm -type bilevel BMP3:-"
    "netpbm-raw PBM|cat src.pbm"
    "netpbm-plain PBM|pnmtoplainpnm src.pbm"
    "netpbm XBM|pbmtoxbm src.pbm"
    "imagemagick XBM|/usr/bin/convert src.pbm XBM:-"
)
printf 'wait 1000\nsnap open.pbm\n' > open.script
# Save: Alt+S, the file exists so "Overwrite existing file?" takes Enter.
printf 'wait 1000\nkey Alt+S\nwait 10\nkey Enter\nwait 1000\n' > save.script
for row in "${rows[@]}"; do
    label=${row%%|*} make=${row#*|}
    fmt=${label##* }
    file=PIC.$fmt
    rm -f "$file" open.pbm
    bash -c "$make" > "$file" 2>/dev/null
    INKM_HOST=script:open.script "$inkm" "$file" >/dev/null 2>&1
    if ! pamcut -left 88 -top 16 -width $W -height $H open.pbm 2>/dev/null | pnmtoplainpnm | cmp -s - want.txt; then
        echo "FAIL: $label: the picture window does not show the file's pixels"; fail=1; continue
    fi
    INKM_HOST=script:save.script "$inkm" "$file" >/dev/null 2>&1
    if ! decode "$fmt" "$file" | cmp -s - want.txt; then
        echo "FAIL: $label: the saved file does not decode to the picture"; fail=1; continue
    fi
    echo "ok: $label opens and saves back exactly"
done
exit $fail
