#!/usr/bin/env bash
# A colour photo opened in the whole program is made black and white after
# "Convert to black and white?" and the method dialog: the threshold equals
# netpbm's ppmtopgm | pamditherbw -threshold bit for bit, for every driver
# that reads colour; error diffusion keeps the mean darkness of every
# 32 x 32 block within 2 %; the ordered dither is the 8 x 8 matrix's rule;
# Atkinson's blocks follow a reference Atkinson diffusion. Cancel at either
# question gives "Too many colours", as before conversion existed; the
# converted picture is untitled (Save refuses, Save as writes it) and the
# colour file is never touched. Clipboard Import of a colour file converts.
#   convert_test.sh INKM DIST_DIR SNAP_TEXT
set -uo pipefail
inkm=$1 dist=$2 snap_text=$3
for t in ppmtopgm pamditherbw pamtopnm pamcut pnmtoplainpnm pamfile pnmtotiff ppmtoilbm ilbmtoppm pcxtoppm pgmtopbm python3; do
    command -v $t >/dev/null || { echo "SKIP: $t missing"; exit 77; }
done
[ -x /usr/bin/convert ] || { echo "SKIP: ImageMagick missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$dist/INKM.RES" .
fail=0
failed() { echo "FAIL: $*"; fail=1; }

# The photo: a colour gradient blended with a seeded plasma, 256 x 160.
W=256 H=160
/usr/bin/convert -size ${W}x$H gradient:orange-navy \( -seed 7 -size ${W}x$H plasma:fractal \) \
    -compose blend -define compose:args=60 -composite -depth 8 photo.ppm ||
    { echo "FAIL: making the photo"; exit 1; }

# The method boxes of the dialog, top to bottom, and the picture's place.
declare -A box_y=([diffusion]=82 [atkinson]=102 [ordered]=122 [threshold]=142)  # at x 202
shown() { pamcut -left 88 -top 16 -width $W -height $H "$1"; }
text_at() { "$snap_text" "$1" "$2" "$3" "$4"; }  # SNAPSHOT X Y COUNT

# Opens FILE, Ok to the question, METHOD, Ok; the picture as converted.pbm.
open_converted() {  # FILE METHOD
    printf 'wait 1000\nsnap question.pbm\nkey Enter\nwait 1000\nsnap dialog.pbm\nclick 202 %s\nwait 200\nkey Enter\nwait 1000\nsnap open.pbm\n' \
        "${box_y[$2]}" > open.script
    rm -f open.pbm converted.pbm
    INKM_HOST=script:open.script "$inkm" "$1" >/dev/null 2>&1
    [ -f open.pbm ] && shown open.pbm > converted.pbm
}

# The reference grey of a file as ImageMagick (or netpbm) decodes it.
grey_of() {  # FILE
    case $1 in
        *.LBM) ilbmtoppm "$1" | ppmtopgm ;;
        *.PBM) ppmtopgm "$1" ;;
        *) /usr/bin/convert "$1" -depth 8 ppm:- | ppmtopgm ;;
    esac
}

# --- The threshold, through every driver that reads colour ---
rows=(
    "PIC.PNG|/usr/bin/convert photo.ppm PNG24:-"
    "PAL.PNG|/usr/bin/convert photo.ppm -colors 200 PNG8:-"
    "PIC.BMP|/usr/bin/convert photo.ppm BMP3:-"
    "PAL.BMP|/usr/bin/convert photo.ppm -colors 200 -compress none BMP3:-"
    "RLE8.BMP|/usr/bin/convert photo.ppm -colors 200 -compress RLE BMP3:-"
    "PAL4.BMP|/usr/bin/convert photo.ppm -colors 16 BMP3:-"  # 4 bits a pixel
    "PIC.GIF|/usr/bin/convert photo.ppm -colors 256 GIF:-"
    "PIC.TIF|/usr/bin/convert photo.ppm -compress LZW TIFF:-"
    "PAL.TIF|/usr/bin/convert photo.ppm -colors 64 ppm:- | pnmtotiff -lzw"  # colour map v x 257
    "PIC.PCX|/usr/bin/convert photo.ppm PCX:-"
    "PAL.PCX|/usr/bin/convert photo.ppm -colors 256 -type Palette PCX:-"
    "PIC.LBM|ppmtoilbm -24force photo.ppm"
    "PAL.LBM|/usr/bin/convert photo.ppm -colors 32 ppm:- | ppmtoilbm"  # 5 planes and a CMAP
    "PPM.PBM|cat photo.ppm"
    "PLAIN.PBM|pnmtoplainpnm photo.ppm"
    "PGM.PBM|ppmtopgm photo.ppm"
)
for row in "${rows[@]}"; do
    file=${row%%|*} make=${row#*|}
    bash -c "$make" > "$file" 2>/dev/null || { failed "$file: making it"; continue; }
    grey_of "$file" | pamditherbw -threshold | pamtopnm | pnmtoplainpnm > want.txt
    open_converted "$file" threshold
    if ! { [ -f converted.pbm ] && pnmtoplainpnm converted.pbm | cmp -s - want.txt; }; then
        failed "$file: the threshold is not ppmtopgm | pamditherbw -threshold"; continue
    fi
    echo "ok: $file thresholds as netpbm does"
done

# --- Every method on the photo as a PNG ---
/usr/bin/convert photo.ppm PNG24:PHOTO.PNG
ppmtopgm photo.ppm > grey.pgm
# Whether the picture PBM follows METHOD (diffusion, atkinson, ordered)
# from the grey PGM: a block's darkness, the matrix rule, the reference.
check_method() {  # METHOD PGM PBM
    python3 - "$@" <<'PY'
import sys
method, pgm, pbm = sys.argv[1:4]

def pnm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < (4 if data[:2] == b"P5" else 3):
        while data[at:at + 1].isspace(): at += 1
        end = at
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[at:end]); at = end
    return [int(f) for f in fields[1:3]], data[at + 1:]

(w, h), grey = pnm(pgm)
(_, _), bits = pnm(pbm)
stride = (w + 7) // 8
white = [[not (bits[y * stride + x // 8] >> (7 - x % 8)) & 1 for x in range(w)] for y in range(h)]
g = [[grey[y * w + x] for x in range(w)] for y in range(h)]

def blocks(level, tolerance, what):
    ok = True
    for by in range(0, h, 32):
        for bx in range(0, w, 32):
            want = sum(level[y][x] for y in range(by, by + 32) for x in range(bx, bx + 32)) / 1024
            got = sum(white[y][x] for y in range(by, by + 32) for x in range(bx, bx + 32)) / 1024
            if abs(got - want) > tolerance:
                print(f"{what}: block {bx},{by}: white {got:.3f}, want {want:.3f}")
                ok = False
    return ok

if method == "diffusion":
    ok = blocks([[v / 255 for v in row] for row in g], 0.02, "mean darkness")
elif method == "ordered":
    # The 8 x 8 Bayer matrix (bits of row^col and row interleaved, reversed),
    # entry [(x % 8) * 8 + y % 8]; white where 128 g >= (2 t + 1) 255.
    def bayer(r, c):
        v = 0
        for k in range(3):
            v |= (((r ^ c) >> k) & 1) << (2 * (2 - k) + 1)
            v |= ((r >> k) & 1) << (2 * (2 - k))
        return v
    bad = [(x, y) for y in range(h) for x in range(w)
           if white[y][x] != (128 * g[y][x] >= (2 * bayer(x % 8, y % 8) + 1) * 255)]
    ok = not bad
    if bad: print("ordered: differs at", bad[:5])
else:
    # Atkinson in floating point: an eighth of the error to two pixels right,
    # three below and one two rows down.
    e = [[float(v) for v in row] for row in g]
    ref = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            out = 255 if e[y][x] >= 128 else 0
            ref[y][x] = out // 255
            part = (e[y][x] - out) / 8
            for dx, dy in ((1, 0), (2, 0), (-1, 1), (0, 1), (1, 1), (0, 2)):
                if 0 <= x + dx < w and y + dy < h: e[y + dy][x + dx] += part
    ok = blocks(ref, 0.03, "against reference Atkinson")
sys.exit(0 if ok else 1)
PY
}

for method in diffusion atkinson ordered; do
    open_converted PHOTO.PNG $method
    [ -f converted.pbm ] || { failed "$method: no picture"; continue; }
    if check_method $method grey.pgm converted.pbm; then echo "ok: $method"; else failed "$method"; fi
done

# The question names the file; the dialog offers the four methods.
open_converted PHOTO.PNG diffusion
[ "$(text_at question.pbm 96 90 27)" = "Convert to black and white?" ] || failed "the question: $(text_at question.pbm 96 90 27)"
[ "$(text_at question.pbm 96 100 9)" = "PHOTO.PNG" ] || failed "the question's file: $(text_at question.pbm 96 100 9)"
[ "$(for y in 79 99 119 139; do text_at dialog.pbm 224 $y 9; done | tr '\n' ' ')" = "Diffusion Atkinson Ordered Threshold " ] ||
    failed "the dialog's methods: $(for y in 79 99 119 139; do text_at dialog.pbm 224 $y 9; done | tr '\n' ' ')"

# --- Cancel at either question: "Too many colours", no picture ---
for cancel in 'key Esc' 'key Enter\nwait 1000\nkey Esc'; do
    printf "wait 1000\n$cancel\nwait 1000\nsnap alert.pbm\n" > cancel.script
    rm -f alert.pbm
    INKM_HOST=script:cancel.script "$inkm" PHOTO.PNG >/dev/null 2>&1
    got=$(text_at alert.pbm 96 90 16)
    if [ "$got" = "Too many colours" ]; then echo "ok: cancel ($cancel) alerts Too many colours"
    else failed "cancel ($cancel): the alert says '$got'"; fi
done

# --- Untitled: Save refuses, Save as writes the picture, the colour file stays ---
cp PHOTO.PNG original.png
printf '%s\n' 'wait 1000' 'key Enter' 'wait 1000' 'click 202 142' 'wait 200' 'key Enter' 'wait 1000' \
    'key Alt+S' 'wait 500' 'snap untitled.pbm' 'key Enter' 'wait 100' \
    'click 80 5' 'click 120 56' 'wait 100' 'click 260 86' 'type bw.pbm' 'key Enter' 'wait 1000' > save.script
INKM_HOST=script:save.script "$inkm" PHOTO.PNG >/dev/null 2>&1
got=$(text_at untitled.pbm 96 90 27)
[ "$got" = "Can't save an untitled file" ] || failed "Save of the converted picture: '$got'"
cmp -s PHOTO.PNG original.png || failed "the colour file changed"
ppmtopgm photo.ppm | pamditherbw -threshold | pamtopnm | pnmtoplainpnm > want.txt
if [ -f BW.PBM ] && pnmtoplainpnm BW.PBM | cmp -s - want.txt; then
    echo "ok: untitled, saved only through Save as"
else
    failed "Save as did not write the converted picture"
fi

# --- A picture of over a million pixels, converted on worker threads
# while the driver reads on: saved whole, the threshold is netpbm's bit for
# bit and error diffusion keeps every block's darkness ---
BW=1280 BH=832  # whole 32 x 32 blocks
/usr/bin/convert -size ${BW}x$BH gradient:navy-gold \( -seed 11 -size ${BW}x$BH plasma:fractal \) \
    -compose blend -define compose:args=60 -composite -depth 8 big.ppm
/usr/bin/convert big.ppm PNG24:BIG.PNG
ppmtopgm big.ppm > big.pgm
for method in threshold diffusion; do
    rm -f BIG_BW.PBM
    printf '%s\n' 'wait 1000' 'key Enter' 'wait 1000' "click 202 ${box_y[$method]}" 'wait 200' 'key Enter' 'wait 3000' \
        'click 80 5' 'click 120 56' 'wait 100' 'click 260 86' 'type big_bw.pbm' 'key Enter' 'wait 3000' > big.script
    INKM_HOST=script:big.script "$inkm" BIG.PNG >/dev/null 2>&1
    [ -f BIG_BW.PBM ] || { failed "the large picture ($method): nothing saved"; continue; }
    if [ $method = threshold ]; then
        pamditherbw -threshold big.pgm | pamtopnm | pnmtoplainpnm > want.txt
        if pnmtoplainpnm BIG_BW.PBM | cmp -s - want.txt; then echo "ok: the large picture thresholds as netpbm does"
        else failed "the large picture's threshold is not ppmtopgm | pamditherbw -threshold"; fi
        continue
    fi
    if check_method diffusion big.pgm BIG_BW.PBM; then echo "ok: the large picture's diffusion keeps its darkness"
    else failed "the large picture's diffusion"; fi
done

# --- Clipboard Import of a colour file: Desk > Clipboard, Import, the two
# questions (threshold), then Export, which writes the picture file type (PCX) ---
printf '%s\n' 'wait 500' 'click 16 5' 'wait 100' 'click 40 16' 'wait 500' 'click 128 304' 'wait 300' \
    'click 260 86' 'type photo.png' 'key Enter' 'wait 1000' 'snap import.pbm' 'key Enter' 'wait 1000' \
    'click 202 142' 'wait 200' 'key Enter' 'wait 1000' \
    'click 200 304' 'wait 300' 'click 260 86' 'type clip' 'key Enter' 'wait 1000' > import.script
/usr/bin/convert photo.ppm -crop 200x120+0+0 +repage PNG24:PHOTO.PNG
/usr/bin/convert PHOTO.PNG -depth 8 ppm:- | ppmtopgm | pamditherbw -threshold | pamtopnm | pnmtoplainpnm > want.txt
INKM_HOST=script:import.script "$inkm" >/dev/null 2>&1
[ "$(text_at import.pbm 96 90 27)" = "Convert to black and white?" ] || failed "Import does not ask: $(text_at import.pbm 96 90 27)"
if [ -f CLIP.PCX ] && pcxtoppm CLIP.PCX | ppmtopgm | pgmtopbm -threshold | pnmtoplainpnm | cmp -s - want.txt; then
    echo "ok: clipboard Import converts a colour file"
else
    failed "clipboard Import did not convert the colour file"
fi
exit $fail
