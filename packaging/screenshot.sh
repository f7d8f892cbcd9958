#!/bin/sh
# The screenshot of the AppStream entry, taken from the program itself
# through the script host:
#   screenshot.sh INKM INKM.RES SCRIPT OUT.png
set -eu
inkm=$(readlink -f "$1") res=$2 script=$(readlink -f "$3") out=$(readlink -m "$4")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$res" "$tmp/INKM.RES"
cd "$tmp"
# The script host ends the program with status 3 when the script is done.
status=0
ASAN_OPTIONS=detect_leaks=0 INKM_HOST="script:$script" INKM_DRIVES='C=/' "$inkm" >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] && [ -s screenshot.pbm ] || { echo "screenshot.sh: the program ended with status $status" >&2; exit 1; }
pnmtopng screenshot.pbm >"$out"
