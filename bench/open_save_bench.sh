#!/usr/bin/env bash
# Whole-program open and save of the largest picture (32752 x 32759) as PCX
# and PNG, beside netpbm and ImageMagick doing the same decode or encode.
#   bench/open_save_bench.sh [BUILD_DIR]     (default build/, a release build)
# Prints wall seconds and peak memory per step, and our time over each peer's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
inkm=$build/dist/inkm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/dist/INKM.RES" "$work/"
cd "$work"
W=32752 H=32759

# The picture: a grey dither, so run-length coding has work to do.
pbmmake -gray $W $H > big.pbm

measure() {  # LABEL COMMAND...  -> "label seconds peak_kb"; a failed peer is marked
    local label=$1; shift
    local status=0
    /usr/bin/time -f "%e %M" -o t.txt "$@" >/dev/null 2>err.txt || status=$?
    read -r secs kb < <(tail -n 1 t.txt)
    local note=""
    # The program ends with 3 when its script is used up; anything else failed.
    if [ $status -ne 0 ] && [ $status -ne 3 ]; then note="  FAILED: $(head -c 80 err.txt | tr '\n' ' ')"; fi
    printf '%-28s %8.2f s %9d KB%s\n' "$label" "$secs" "$kb" "$note"
    [ -z "$note" ] && echo "$label $secs $kb" >> results.txt
    return 0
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
            if (open <= 0) continue
            split("netpbm imagemagick", P, " ")
            for (j in P) {
                if (t[P[j] " decode " f] > 0) printf "  %s open vs %s decode %.2f\n", f, P[j], open / t[P[j] " decode " f]
                if (t[P[j] " encode " f] > 0) printf "  %s save vs %s encode %.2f\n", f, P[j], save / t[P[j] " encode " f]
            }
        }
    }' results.txt
