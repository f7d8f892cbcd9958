#!/bin/sh
# The program's icon, drawn from a tool icon's text art (the brush of the
# palette): its black pixels, the white enclosed by them, and a transparent
# background (the white reached from the border without crossing black,
# stepping up, down, left or right, so the white between two diagonal
# strokes stays paint):
#   icon.sh ART SIZE OUT.png    32 is the art itself; 64, 128 and 256 repeat
#                               its pixels; other sizes are scaled with grey
#                               edges (netpbm: no time stamp in the file)
#   icon.sh ART svg OUT.svg     one rectangle per run of black or white pixels
#   icon.sh ART header OUT.h    the art as C++ rows for the window's own icon:
#                               '#' black, '.' white, ' ' transparent
set -eu
art=$1 size=$2 out=$3
rows=$(grep -v '^;' "$art")
w=$(printf '%s\n' "$rows" | head -1 | tr -d '\r\n' | wc -c)
h=$(printf '%s\n' "$rows" | wc -l)
[ "$w" = 32 ] && [ "$h" = 32 ] || { echo "icon.sh: $art is ${w}x$h, not 32x32" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The art with its background as ' '.
printf '%s\n' "$rows" | awk -v n=32 '
    { for (x = 1; x <= n; x++) c[x, NR] = substr($0, x, 1) }
    function reach(x, y) {
        if (x < 1 || x > n || y < 1 || y > n || c[x, y] != ".") return
        c[x, y] = " "; todo[++top] = x SUBSEP y
    }
    END {
        for (i = 1; i <= n; i++) { reach(i, 1); reach(i, n); reach(1, i); reach(n, i) }
        while (top > 0) {
            split(todo[top--], p, SUBSEP)
            reach(p[1] - 1, p[2]); reach(p[1] + 1, p[2]); reach(p[1], p[2] - 1); reach(p[1], p[2] + 1)
        }
        for (y = 1; y <= n; y++) { line = ""; for (x = 1; x <= n; x++) line = line c[x, y]; print line }
    }' >"$tmp/art.txt"

case "$size" in
header)
    {
        echo "// Made by packaging/icon.sh from $(basename "$art"): '#' black, '.' white, ' ' transparent."
        echo "#pragma once"
        echo "inline constexpr int kWindowIconSide = 32;"
        echo "inline constexpr const char* kWindowIconRows[kWindowIconSide] = {"
        sed 's/.*/    "&",/' "$tmp/art.txt"
        echo "};"
    } >"$out"
    ;;
svg)
    awk -v n=32 'BEGIN {
        printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n", n, n
    }
    {
        x = 1
        while (x <= n) {
            ch = substr($0, x, 1); len = 1
            while (x + len <= n && substr($0, x + len, 1) == ch) len++
            if (ch != " ")
                printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"%s\"/>\n", x - 1, NR - 1, len, ch == "#" ? "black" : "white"
            x += len
        }
    }
    END { print "</svg>" }' "$tmp/art.txt" >"$out"
    ;;
*)
    # Plain PBM (1 black) and its alpha mask (plain PGM, 1 opaque).
    awk 'BEGIN { print "P1\n32 32" } { l = ""; for (x = 1; x <= 32; x++) l = l (substr($0, x, 1) == "#" ? "1 " : "0 "); print l }' "$tmp/art.txt" >"$tmp/art.pbm"
    awk 'BEGIN { print "P2\n32 32\n1" } { l = ""; for (x = 1; x <= 32; x++) l = l (substr($0, x, 1) == " " ? "0 " : "1 "); print l }' "$tmp/art.txt" >"$tmp/alpha.pgm"
    case "$size" in
        32) cp "$tmp/art.pbm" "$tmp/img.pnm"; cp "$tmp/alpha.pgm" "$tmp/a.pgm" ;;
        64|128|256)
            pamenlarge "$((size / 32))" "$tmp/art.pbm" >"$tmp/img.pnm"
            pamenlarge "$((size / 32))" "$tmp/alpha.pgm" >"$tmp/a.pgm" ;;
        *)
            pamscale -quiet -xsize "$size" -ysize "$size" "$tmp/art.pbm" >"$tmp/img.pnm"
            pamscale -quiet -xsize "$size" -ysize "$size" "$tmp/alpha.pgm" >"$tmp/a.pgm" ;;
    esac
    pnmtopng -alpha="$tmp/a.pgm" "$tmp/img.pnm" >"$out"
    ;;
esac
