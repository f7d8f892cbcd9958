#!/usr/bin/env bash
# Get info on files that netpbm made shows their true sizes (from the
# directory), dimensions, colours and last-write date and time (as date(1)
# tells them), read back from the program's screen.
#   get_info_netpbm_test.sh INKM DIST_DIR SNAP_TEXT
set -uo pipefail
inkm=$1 dist=$2 snap_text=$3
for t in pbmmake pgmmake ppmmake pnmtopng pamdepth; do
    command -v $t >/dev/null || { echo "SKIP: $t missing"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$dist/INKM.RES" .
fail=0

# name;maker;width;height;colours
rows=(
    "BITS.PBM;pbmmake -gray 61 37;61;37;2"
    "PLAIN.PBM;pbmmake -white 9 300 | pnmtoplainpnm;9;300;2"
    "GREY.PBM;pgmmake 0.5 40 20;40;20;256"
    "DEEP.PBM;pgmmake 0.5 12 7 | pamdepth 65535;12;7;65536"
    "COLOUR.PBM;ppmmake red 33 5;33;5;Infinite"
    "BITS.PNG;pbmmake -gray 100 3 | pnmtopng;100;3;2"
)
script=script.txt
printf 'wait 100\n' > $script
for row in "${rows[@]}"; do
    IFS=';' read -r name maker w h colours <<<"$row"
    bash -c "$maker" > "$name" || { echo "FAIL: making $name"; exit 1; }
    # File > Get info..., the selector's name field, the name; a snapshot; Ok.
    printf 'click 80 5\nclick 120 86\nwait 100\nclick 260 86\ntype %s\nkey Enter\nwait 100\nsnap %s.snap\nkey Enter\nwait 100\n' \
        "$name" "$name" >> $script
done
INKM_HOST="script:$script" "$inkm" >/dev/null 2>stderr
grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' stderr && { echo "FAIL: a sanitizer reported"; fail=1; }

# Lines of the dialog at (48, 48): the title at (56, 58), line k at (56, 78 + 10 k).
for row in "${rows[@]}"; do
    IFS=';' read -r name maker w h colours <<<"$row"
    bpr=$(( (w + 7) / 8 ))
    want=(
        "Get File Information"
        "File..............$name"
        "Packed size.......$(stat -c %s "$name") bytes"
        "Unpacked size.....$(( bpr * h )) bytes"
        "Dimensions........$w by $h"
        "Colours...........$colours"
        "Creation date.....$(date -r "$name" '+%b %-d,%Y')"
        "Creation time.....$(date -r "$name" '+%-I:%M%P')"
    )
    for k in "${!want[@]}"; do
        y=$(( k == 0 ? 58 : 68 + 10 * k ))
        got=$("$snap_text" "$name.snap" 56 $y 33)
        [ "$got" = "${want[$k]}" ] || { echo "FAIL: $name line $k: '$got', expected '${want[$k]}'"; fail=1; }
    done
done
[ $fail = 0 ] && echo "PASS: Get info on ${#rows[@]} netpbm files"
exit $fail
