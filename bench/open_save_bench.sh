#!/usr/bin/env bash
# Whole-program open and save of a large drawing in every format the program
# has a driver for, beside netpbm doing the same decode or encode and beside
# the floor: bench/format_floor.cpp, a plain loop that decodes the same file
# into one in-memory bitmap, or encodes one, on the same libraries.
#
#   bench/open_save_bench.sh [--size WxH] [--runs N] [--formats "pcx pbm ..."] [BUILD_DIR]
#
# BUILD_DIR (default build/) should be a release build with the format
# drivers (it holds dist/inkm, dist/INKM.RES and bench/format_floor). The
# default size is the largest picture, 32752 x 32759 (134 MB of pixels);
# --size 4096x4096 makes a quick run. Needs netpbm; uses no other tool.
#
# The drawing (boxes, lines, text-like blocks, dithered grey, specks) is made
# by format_floor and turned into each format by netpbm. The program opens
# it at start-up under the script host (whose clock is virtual, so the
# program's own waits cost nothing), and saves it back with Alt+S. Its open
# is a run with the file less a run without one; its save, a run that opens
# and saves less one that opens. Every run of a format is paired with a run
# of netpbm and of the floor, and the table shows the median of the pairs'
# ratios, which a busy machine disturbs less than seconds. Every file the
# program saves is decoded by netpbm and compared with the drawing.
#
# The work folder is made in TMPDIR: on a tmpfs (TMPDIR=/dev/shm) a save's
# disk sync costs nothing, and the save columns compare the coding alone.
#
# MacPaint is not measured: its page is always 576 x 720.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
W=32752 H=32759 runs=3 formats="pcx pbm lbm bmp png tif gif xbm" build=$root/build
while [ $# -gt 0 ]; do
    case $1 in
        --size) W=${2%x*} H=${2#*x}; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --formats) formats=${2//,/ }; shift 2 ;;  # "pcx pbm" or pcx,pbm
        -*) echo "usage: $0 [--size WxH] [--runs N] [--formats LIST] [BUILD_DIR]" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
build=$(cd "$build" && pwd)
inkm=$build/dist/inkm floor=$build/bench/format_floor
for f in "$inkm" "$build/dist/INKM.RES" "$floor"; do
    [ -e "$f" ] || { echo "missing $f (build $build first)" >&2; exit 2; }
done
for t in ppmtopcx pcxtoppm pnmtopng pngtopam ppmtoilbm ilbmtoppm pnmtotiff tifftopnm pamtogif giftopnm \
         ppmtobmp bmptopnm pbmtoxbm xbmtopbm pamtopnm ppmtopgm pgmtopbm; do
    command -v $t >/dev/null || { echo "needs netpbm ($t missing)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/dist/INKM.RES" "$work/"
cd "$work"

# netpbm's encoder from the drawing, and its decoder to a PBM, per format.
encode() {  # FORMAT IN OUT
    case $1 in
        pcx) ppmtopcx "$2" ;;
        png) pnmtopng "$2" ;;
        lbm) ppmtoilbm "$2" ;;
        tif) pnmtotiff -g4 "$2" ;;
        gif) pamtogif "$2" ;;
        bmp) ppmtobmp -bpp=1 "$2" ;;
        pbm) pamtopnm "$2" ;;
        xbm) pbmtoxbm "$2" ;;
    esac > "$3" 2>/dev/null
}
decoder() {  # FORMAT IN: netpbm's decoder, to its own output format
    case $1 in
        pcx) pcxtoppm "$2" ;;
        png) pngtopam "$2" ;;
        lbm) ilbmtoppm "$2" ;;
        tif) tifftopnm "$2" ;;
        gif) giftopnm "$2" ;;
        bmp) bmptopnm "$2" ;;
        pbm) pamtopnm "$2" ;;
        xbm) xbmtopbm "$2" ;;
    esac 2>/dev/null
}
decode() {  # FORMAT IN OUT: to a PBM (colour output thresholded)
    case $1 in
        pcx|lbm|bmp) decoder "$1" "$2" | ppmtopgm | pgmtopbm -threshold ;;
        *) decoder "$1" "$2" ;;
    esac > "$3" 2>/dev/null
}

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# Wall seconds of a command; the program ends with 3 when its script is used up.
elapsed() {
    local t0 status=0
    t0=$(now)
    "$@" >/dev/null 2>err.txt || status=$?
    if [ $status -ne 0 ] && [ $status -ne 3 ]; then
        echo "FAILED ($status): $* $(head -c 200 err.txt)" >&2
        return 1
    fi
    calc "$(now) - $t0"
}

# The load and the save poll the keyboard once a row, each poll a step of
# the script: the waits outlast the largest picture.
printf 'wait 70000\n' > open.script
printf 'wait 70000\nkey Alt+S\nwait 10\nkey Enter\nwait 70000\n' > save.script
program() {  # SCRIPT [FILE]
    INKM_HOST=script:$1 "$inkm" ${2:+"$2"}
}

echo "drawing ${W} x ${H}, $runs runs a format ($(date -u +%FT%TZ), $(nproc) CPUs)"
"$floor" draw "$W" "$H" > drawing.pbm

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { calc "$1 / $2"; }

printf '\n%-5s %10s %10s %10s %10s  %8s %8s  %s\n' format open/floor save/floor open/netpbm save/netpbm open_s save_s check
fail=0
for fmt in $formats; do
    FMT=$(echo "$fmt" | tr a-z A-Z)
    encode "$fmt" drawing.pbm input.$fmt
    : > pairs.txt
    check=ok
    for ((i = 1; i <= runs; i++)); do
        base=$(elapsed program open.script) || { check=FAILED; break; }
        cp input.$fmt BIG.$FMT
        open=$(elapsed program open.script BIG.$FMT) || { check=FAILED; break; }
        before=$(stat -c %i BIG.$FMT)
        both=$(elapsed program save.script BIG.$FMT) || { check=FAILED; break; }
        if [ $i -eq 1 ]; then
            # A save writes a new file and puts it in the old one's place.
            [ "$(stat -c %i BIG.$FMT)" != "$before" ] || check="NOT SAVED"
            decode "$fmt" BIG.$FMT saved.pbm || true
            "$floor" same drawing.pbm saved.pbm || check="MISMATCH"
        fi
        floor_open=$("$floor" decode "$fmt" input.$fmt)
        floor_save=$("$floor" encode "$fmt" drawing.pbm floor.$fmt)
        peer_open=$(elapsed decoder "$fmt" input.$fmt)
        peer_save=$(elapsed encode "$fmt" drawing.pbm peer.$fmt)
        o=$(calc "$open - $base") s=$(calc "$both - $open")
        echo "$(ratio "$o" "$floor_open") $(ratio "$s" "$floor_save") $(ratio "$o" "$peer_open") $(ratio "$s" "$peer_save") $o $s" >> pairs.txt
    done
    if [ "$check" = FAILED ] || [ ! -s pairs.txt ]; then
        printf '%-5s %s\n' "$fmt" "FAILED (see above)"; fail=1; continue
    fi
    [ "$check" = ok ] || fail=1
    cols=()
    for c in 1 2 3 4 5 6; do cols+=("$(cut -d' ' -f$c pairs.txt | median)"); done
    printf '%-5s %10.2f %10.2f %10.2f %10.2f  %8.2f %8.2f  %s\n' "$fmt" "${cols[@]}" "$check"
done
echo
echo "open/floor: the program's open over format_floor's decode of the same file; save/floor likewise"
echo "for the encode; netpbm columns the same over netpbm's decoder (to PBM) or encoder (from PBM)."
echo "open_s, save_s: the program's median seconds. check: netpbm decodes the saved file to the drawing."
exit $fail
