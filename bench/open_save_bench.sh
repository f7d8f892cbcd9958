#!/usr/bin/env bash
# Whole-program open and save of the largest picture (32752 x 32759) as PCX
# and PNG, beside netpbm and ImageMagick doing the same decode or encode.
#   bench/open_save_bench.sh [BUILD_DIR]     (default build/, a release build)
# Prints wall seconds and peak memory per step, and our time over each peer's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
inkm=$build/dist/inkm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/dist/INKM.RES" "$work/"
cd "$work"
W=32752 H=32759

# The picture: a few bands of pattern, so run-length coding has work to do.
pbmmake -gray $W $H > grey.pbm
pbmmake -white $W 4000 > white.pbm
pnmcat -tb grey.pbm white.pbm | pamcut -height $H > big.pbm
rm grey.pbm white.pbm

measure() {  # LABEL COMMAND...  -> "label seconds peak_kb"
    local label=$1; shift
    /usr/bin/time -f "%e %M" -o t.txt "$@" >/dev/null 2>&1 || true
    read -r secs kb < <(tail -n 1 t.txt)
    printf '%-28s %8.2f s %9d KB\n' "$label" "$secs" "$kb"
    echo "$label $secs $kb" >> results.txt
}


printf 'wait 40000\n' > open.script  # the load polls the keyboard once a row
printf 'wait 40000\nkey Alt+S\nwait 10\nkey Enter\nwait 100\n' > save.script

for fmt in pcx png; do
    FMT=$(echo $fmt | tr a-z A-Z)
    case $fmt in
        pcx) ppmtopcx big.pbm > BIG.$FMT 2>/dev/null ;;
        png) pnmtopng big.pbm > BIG.$FMT ;;
    esac
    measure "inkm open $fmt" env INKM_HOST=script:open.script "$inkm" BIG.$FMT
    measure "inkm open+save $fmt" env INKM_HOST=script:save.script "$inkm" BIG.$FMT
    case $fmt in
        pcx)
            measure "netpbm decode pcx" sh -c "pcxtoppm BIG.PCX > out.ppm"
            measure "netpbm encode pcx" sh -c "ppmtopcx big.pbm > out.pcx 2>/dev/null" ;;
        png)
            measure "netpbm decode png" sh -c "pngtopam BIG.PNG > out.pam"
            measure "netpbm encode png" sh -c "pnmtopng big.pbm > out.png" ;;
    esac
    measure "imagemagick decode $fmt" /usr/bin/convert BIG.$FMT out.pbm
    measure "imagemagick encode $fmt" /usr/bin/convert big.pbm out.$fmt
done

echo
echo "ratios (ours / peer; below 1 is ahead):"
awk '
    { t[$1" "$2" "$3] = $4 }
    END {
        split("pcx png", F, " ")
        for (i in F) {
            f = F[i]
            open = t["inkm open " f]; save = t["inkm open+save " f] - open
            printf "  %s open vs netpbm decode      %.2f\n", f, open / t["netpbm decode " f]
            printf "  %s open vs imagemagick decode %.2f\n", f, open / t["imagemagick decode " f]
            printf "  %s save vs netpbm encode      %.2f\n", f, save / t["netpbm encode " f]
            printf "  %s save vs imagemagick encode %.2f\n", f, save / t["imagemagick encode " f]
        }
    }' results.txt
