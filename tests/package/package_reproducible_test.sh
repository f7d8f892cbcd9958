#!/usr/bin/env bash
# Two builds of one commit give the same packages, byte for byte: the
# packages scripts/package.sh made in FIRST_DIR against a second build,
# later, in another folder (SECOND_DIR), in another time zone and under
# another umask. On a difference, the files that differ are named.
#   package_reproducible_test.sh FIRST_DIR SECOND_DIR
set -u
first=$(realpath "$1") second=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
ls "$first"/*.deb >/dev/null 2>&1 || { echo "FAIL: no packages in $first"; exit 1; }
(umask 0002 && TZ=Etc/GMT-14 "$here/../../scripts/package.sh" "$second") >/dev/null ||
    { echo "FAIL: the second build failed"; exit 1; }
fail=0
for deb in "$first"/*.deb; do
    name=$(basename "$deb")
    if [ ! -f "$second/$name" ]; then
        echo "FAIL: the second build made no $name"; fail=1
    elif cmp -s "$deb" "$second/$name"; then
        echo "same: $name ($(stat -c %s "$deb") bytes)"
    else
        echo "FAIL: $name differs between the builds"
        fail=1
        work=$(mktemp -d)
        dpkg-deb -R "$deb" "$work/1" && dpkg-deb -R "$second/$name" "$work/2"
        diff -rq "$work/1" "$work/2"
        diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second/$name") | head -20
        rm -rf "$work"
    fi
done
[ "$(ls "$second"/*.deb | wc -l)" = "$(ls "$first"/*.deb | wc -l)" ] || { echo "FAIL: not the same packages"; fail=1; }
[ $fail = 0 ] && echo "package reproducible: passed"
exit $fail
