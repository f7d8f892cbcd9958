#!/bin/sh
# The program's icon at one size, drawn from a tool icon's text art (the
# brush of the palette) with a black frame on its white border, as the
# palette shows its buttons:
#   icon.sh ART SIZE OUT.png
# 32 is the art itself; larger sizes repeat its pixels, 16 and 48 are
# scaled with grey edges. netpbm does the pictures.
set -eu
art=$1 size=$2 out=$3
rows=$(grep -v '^;' "$art")
w=$(printf '%s\n' "$rows" | head -1 | tr -d '\r\n' | wc -c)
h=$(printf '%s\n' "$rows" | wc -l)
[ "$w" = 32 ] && [ "$h" = 32 ] || { echo "icon.sh: $art is ${w}x$h, not 32x32" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Plain PBM: 1 is black. The outermost ring becomes the frame.
printf 'P1\n%s %s\n' "$w" "$h" >"$tmp/art.pbm"
printf '%s\n' "$rows" | awk -v n=32 '{
    line = ""
    for (x = 1; x <= n; x++) {
        c = substr($0, x, 1)
        edge = (NR == 1 || NR == n || x == 1 || x == n)
        line = line ((c == "#" || edge) ? "1" : "0") " "
    }
    print line
}' >>"$tmp/art.pbm"
case "$size" in
    32) pnmtopng "$tmp/art.pbm" >"$out" ;;
    64|128|256) pamenlarge "$((size / 32))" "$tmp/art.pbm" | pnmtopng >"$out" ;;
    *) pamscale -quiet -xsize "$size" -ysize "$size" "$tmp/art.pbm" | pnmtopng >"$out" ;;
esac
