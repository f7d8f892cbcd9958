#!/usr/bin/env bash
# Every file name extension of every MIME type the desktop entry claims opens
# in the program with exactly its pixels, named in lower case as a desktop
# names it (pic.pntg, pic.ilbm, pic.dib, pic.tiff): a host extension of four
# letters shows under its short alias and still reaches its driver. The
# extensions come from the shared MIME database and the program's own MIME
# file, so a type that gains one fails here until it opens.
#   claimed_extensions_test.sh INKM DIST_DIR SOURCE_DIR
set -uo pipefail
inkm=$1 dist=$2 src=$3
database=/usr/share/mime/packages/freedesktop.org.xml
for t in pbmmake pnmpad pamcut pnmtoplainpnm ppmtopcx pnmtopng pbmtomacp ppmtoilbm pnmtotiff pamtogif \
         ppmtobmp pbmtoxbm python3; do
    command -v $t >/dev/null || { echo "SKIP: $t missing"; exit 77; }
done
[ -f "$database" ] || { echo "SKIP: no shared MIME database"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$dist/INKM.RES" .
fail=0

# 61 x 37 of grey dither padded white to 64 x 39: the window shows it at (88, 16).
pbmmake -gray 61 37 | pnmpad -white -left 3 -top 2 > src.pbm
pnmtoplainpnm src.pbm > want.txt
W=64 H=39

# A maker of a two-colour file for each claimed type.
declare -A make=(
    [image/vnd.zbrush.pcx]="ppmtopcx src.pbm"
    [image/x-pcx]="ppmtopcx src.pbm"
    [image/png]="pnmtopng src.pbm"
    [image/x-macpaint]="pnmpad -white -right 512 -bottom 681 src.pbm | pbmtomacp"  # a whole page, or it is centred
    [image/x-ilbm]="ppmtoilbm src.pbm"
    [image/tiff]="pnmtotiff -g4 src.pbm"
    [image/gif]="pamtogif src.pbm"
    [image/bmp]="ppmtobmp -bpp=1 src.pbm"
    [image/x-portable-bitmap]="cat src.pbm"
    [image/x-xbitmap]="pbmtoxbm src.pbm"
)

# TYPE EXTENSION lines: the globs "*.ext" of each claimed type (or of the
# type it is an alias of) in the shared database and in the program's file.
types=$(sed -n 's/^MimeType=//p' "$src/scripts/install/inkwellington.desktop" | tr ';' ' ')
python3 - "$database" "$src/packaging/inkwellington-mime.xml" $types > globs.txt <<'PY'
import sys, xml.etree.ElementTree as ET
ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
databases, claimed = sys.argv[1:3], sys.argv[3:]
globs, alias_of = {}, {}
for path in databases:
    for t in ET.parse(path).getroot().iter(ns + "mime-type"):
        name = t.get("type")
        for a in t.iter(ns + "alias"):
            alias_of[a.get("type")] = name
        for g in t.iter(ns + "glob"):
            p = g.get("pattern")
            if p.startswith("*.") and "*" not in p[2:] and "[" not in p:
                globs.setdefault(name, []).append(p[2:].lower())
for c in claimed:
    for ext in sorted(set(globs.get(c, []) + globs.get(alias_of.get(c, ""), []))):
        print(c, ext)
PY
[ -s globs.txt ] || { echo "FAIL: no extensions found for the claimed types"; exit 1; }

printf 'wait 1000\nsnap open.pbm\n' > open.script
while read -r type ext; do
    if [ -z "${make[$type]:-}" ]; then
        echo "FAIL: no maker for $type (.$ext)"; fail=1; continue
    fi
    rm -rf dir open.pbm && mkdir dir
    bash -c "${make[$type]}" > "dir/pic.$ext" 2>/dev/null
    INKM_HOST=script:open.script "$inkm" "dir/pic.$ext" >/dev/null 2>&1
    if ! pamcut -left 88 -top 16 -width $W -height $H open.pbm 2>/dev/null | pnmtoplainpnm | cmp -s - want.txt; then
        echo "FAIL: pic.$ext ($type) does not open with its pixels"; fail=1; continue
    fi
    echo "ok: pic.$ext ($type)"
done < globs.txt
exit $fail
