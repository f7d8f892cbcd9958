#!/usr/bin/env bash
# Opening a colour picture made black and white, against opening a
# two-colour picture of the same size, through the whole program.
#
#   bench/colour_convert_bench.sh [--size WxH] [--runs N] [--method NAME] [--format bmp|png] [BUILD_DIR]
#
# BUILD_DIR (default build/) is a release build (dist/inkm, dist/INKM.RES,
# bench/colour_picture, bench/colour_floor, tests/snap_text). The default
# size is the largest picture New allows, 32752 x 32759; --size 4096x4096
# makes a quick run.
#
# The pictures (bench/colour_picture.cpp), BMP by default: the colour one
# uncompressed, 8 bits a pixel (1 GB at the largest size), the two-colour
# one 1 bit a pixel, the only two-colour layout of BMP (the driver takes
# any deeper file for a colour one, whatever its pixels). With --format png
# both are 8-bit palette PNG, the colour one of 256 colours, the two-colour
# one of a palette of two, which the PNG driver opens as it stands: the
# same layout, a byte a pixel, and libpng's decoding in both.
#
# The program opens each at start-up under the script host (whose clock is
# virtual, so its waits cost nothing); the colour one takes Ok at the
# question and Ok at the method dialog, error diffusion or the --method
# given (atkinson, ordered, threshold). A time is a run with the file less
# a run without one; the table shows the medians and the ratio of the
# medians. The floors follow (bench/colour_floor.cpp, medians of as many
# runs): the same file only read (or decoded), then turned to grey, then
# each method, on one thread, without the program. The colour file's own
# reading bounds its open: 8 times the bytes of the two-colour BMP, and a
# photo's PNG decodes slower than a two-colour one. The program converts on
# worker threads while its driver reads on; what the open takes beyond the
# file's "grey" floor (reading it as the grey rows the driver delivers) is
# the rows' way through the program, which the two-colour open has too,
# and what the conversion leaves on the reading thread (a copy of each row).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
W=32752 H=32759 runs=3 build=$root/build method=diffusion format=bmp
while [ $# -gt 0 ]; do
    case $1 in
        --size) W=${2%x*} H=${2#*x}; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --method) method=$2; shift 2 ;;
        --format) format=$2; shift 2 ;;
        -*) echo "usage: $0 [--size WxH] [--runs N] [--method NAME] [--format bmp|png] [BUILD_DIR]" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
build=$(cd "$build" && pwd)
inkm=$build/dist/inkm maker=$build/bench/colour_picture floor=$build/bench/colour_floor
snap_text=$build/tests/snap_text
case $format in bmp|png) ;; *) echo "no format $format" >&2; exit 2 ;; esac
for f in "$inkm" "$build/dist/INKM.RES" "$maker" "$floor" "$snap_text"; do
    [ -e "$f" ] || { echo "missing $f (build $build first)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/dist/INKM.RES" "$work/"
cd "$work"
ext=${format^^}
"$maker" colour "$W" "$H" COLOUR.$ext
"$maker" mono "$W" "$H" MONO.$ext

# A load polls the keyboard once a row, which moves the virtual clock: each
# wait outlasts the rows, so the script never runs out before the picture is in.
rows=$((H + 1000))
printf 'wait %s\nsnap end.pbm\n' $rows > plain.script
# The method's box in the dialog.
case $method in
    diffusion) box=82 ;; atkinson) box=102 ;; ordered) box=122 ;; threshold) box=142 ;;
    *) echo "no method $method" >&2; exit 2 ;;
esac
printf 'wait 10\nkey Enter\nwait %s\nclick 202 %s\nkey Enter\nwait %s\nsnap end.pbm\n' $rows $box $rows > colour.script
seconds() {  # SCRIPT [FILE]
    local t0 t1
    t0=$(date +%s.%N)
    INKM_HOST=script:$1 "$inkm" ${2:+"$2"} >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: > empty.txt; : > mono.txt; : > colour.txt
for ((i = 0; i < runs; i++)); do
    seconds plain.script >> empty.txt
    # Each picture must be open: the picture window's scroll arrows, no alert or question.
    seconds plain.script MONO.$ext >> mono.txt
    alert=$("$snap_text" end.pbm 96 90 24)
    [ -z "${alert//[ ?]/}" ] || { echo "the two-colour picture did not open: $alert" >&2; exit 1; }
    seconds colour.script COLOUR.$ext >> colour.txt
    alert=$("$snap_text" end.pbm 96 90 24)
    [ -z "${alert//[ ?]/}" ] || { echo "the colour picture did not open: $alert" >&2; exit 1; }
done
e=$(median < empty.txt) m=$(median < mono.txt) c=$(median < colour.txt)
mono=$(echo "$m - $e" | bc) colour=$(echo "$c - $e" | bc)
: > floors.txt
for ((i = 0; i < runs; i++)); do "$floor" COLOUR.$ext >> floors.txt; done
floor_of() { awk -v k="$1" '$1 == k {print $2}' floors.txt | median; }
grey=$(floor_of grey)
added=$(echo "$colour - $grey" | bc)
times() { echo "$1 / $mono" | bc -l; }
printf 'picture %s x %s, %s, %s, %s runs (medians, start-up of %.2f s taken off)\n' "$W" "$H" "$format" "$method" "$runs" "$e"
printf '  two-colour open            %7.2f s\n' "$mono"
printf '  colour open and convert    %7.2f s  %5.2f x the two-colour open\n' "$colour" "$(times "$colour")"
printf '  the colour file as grey    %7.2f s  %5.2f x (its floor: read on one thread, no program)\n' "$grey" "$(times "$grey")"
printf '  beyond that floor          %7.2f s  %5.2f x (the rows through the program, and their conversion)\n' \
    "$added" "$(times "$added")"
echo "floors, one thread, the colour file without the program ($runs runs, medians):"
for k in read grey diffusion atkinson ordered threshold; do printf '  %-12s%6.2f s\n' "$k" "$(floor_of $k)"; done
