#!/usr/bin/env bash
# Whole-program start-up, File > Open and Save in a folder of many long host
# names (scan_2024_0001.pcx ...), every one of which the program shows under
# a short alias (SCAN_2~1.PCX, ..., SCAN_~10.PCX, ...).
#
#   bench/long_names_bench.sh [--files N] [--runs N] [BUILD_DIR]
#
# BUILD_DIR (default build/) should be a release build; it holds dist/inkm
# and dist/INKM.RES. The default folder has 10 000 names; each should take
# be well under 0.2 s there, and grow in proportion to the folder.
#
# The program runs under the script host (virtual clock: its own waits cost
# nothing) with the folder as its current directory, where it also finds
# INKM.RES. Start-up is a run that ends at its first input; File > Open is
# a run that opens the file selector (Alt+O) less a start-up; Save is a run
# that opens one of the pictures, named on the command line as a host path
# (./scan_2024_5000.pcx, seen through the drive map), and saves it
# (Alt+S, overwrite: Enter) less a run that only opens it. The median of the
# runs is shown, beside a start-up in a folder holding only INKM.RES.
# Needs netpbm (the picture that is saved).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
files=10000 runs=5 build=$root/build
while [ $# -gt 0 ]; do
    case $1 in
        --files) files=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        -*) echo "usage: $0 [--files N] [--runs N] [BUILD_DIR]" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
build=$(cd "$build" && pwd)
inkm=$build/dist/inkm
for f in "$inkm" "$build/dist/INKM.RES"; do
    [ -e "$f" ] || { echo "missing $f (build $build first)" >&2; exit 2; }
done
for t in pbmmake ppmtopcx; do
    command -v $t >/dev/null || { echo "needs netpbm ($t missing)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/empty" "$work/long"
cp "$build/dist/INKM.RES" "$work/empty/"
cp "$build/dist/INKM.RES" "$work/long/"
cd "$work/long"
for ((i = 1; i <= files; i++)); do
    : > "$(printf 'scan_2024_%04d.pcx' "$i")"
done
picture=$(printf 'scan_2024_%04d.pcx' $(((files + 1) / 2)))
pbmmake -gray 64 32 | ppmtopcx > "$work/picture.pcx" 2>/dev/null

printf 'wait 1\n' > "$work/start.script"
printf 'key Alt+O\nwait 100\n' > "$work/open.script"
printf 'wait 100\n' > "$work/picture.script"
printf 'wait 100\nkey Alt+S\nwait 10\nkey Enter\nwait 1000\n' > "$work/save.script"

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
# Wall seconds of a run of the program in the current directory; it ends
# with 3 when its script is used up.
elapsed() {  # SCRIPT [FILE]
    local t0 status=0
    t0=$(now)
    INKM_HOST=script:$work/$1.script "$inkm" ${2:+"$2"} >/dev/null 2>"$work/err.txt" || status=$?
    if [ $status -ne 3 ]; then
        echo "FAILED ($status): $1 $(head -c 200 "$work/err.txt")" >&2
        exit 1
    fi
    calc "$(now) - $t0"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$files long names, $runs runs ($(date -u +%FT%TZ), $(nproc) CPUs)"
: > "$work/rows.txt"
check=ok
for ((i = 1; i <= runs; i++)); do
    empty=$(cd "$work/empty" && elapsed start)
    start=$(elapsed start)
    open=$(elapsed open)
    cp "$work/picture.pcx" "$picture"
    before=$(stat -c %i "$picture")
    opened=$(elapsed picture "./$picture")
    saved=$(elapsed save "./$picture")
    # The save replaced the long-named file itself, through its alias.
    [ "$(stat -c %i "$picture")" != "$before" ] || check="NOT SAVED"
    [ "$(ls -A | wc -l)" -eq $((files + 1)) ] || check="FILES ADDED"
    echo "$empty $start $(calc "$open - $start") $(calc "$saved - $opened")" >> "$work/rows.txt"
done
printf '\n%10s %10s %10s %10s  %s\n' empty_s start_s open_s save_s check
cols=()
for c in 1 2 3 4; do cols+=("$(cut -d' ' -f$c "$work/rows.txt" | median)"); done
printf '%10.3f %10.3f %10.3f %10.3f  %s\n' "${cols[@]}" "$check"
echo
echo "empty_s: start-up in a folder holding only INKM.RES; start_s: start-up in the folder of long names;"
echo "open_s: File > Open listing that folder; save_s: Save of one of its pictures. Median seconds."
[ "$check" = ok ]
