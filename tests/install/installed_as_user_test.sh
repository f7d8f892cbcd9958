#!/usr/bin/env bash
# The installed program for a user who owns none of it: cmake --install into
# another prefix than the configured one, as root, then the launcher on the
# PATH started by an unprivileged user opens a picture.
#   installed_as_user_test.sh BUILD_DIR
# Exit 77 (skipped) when not root or when no tool can drop privileges.
set -u
build=$1
[ "$(id -u)" = 0 ] || { echo "SKIP: installing for another user needs root"; exit 77; }
if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif command -v runuser >/dev/null; then
    as_user=(runuser -u nobody --)
else
    echo "SKIP: neither setpriv nor runuser"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || {
    echo "FAIL: cmake --install"; cat "$work/install.log"; exit 1; }

# The user's own folder: a picture, the script that looks at it, the snapshot.
home="$work/home"
mkdir "$home" && chmod 777 "$home"
pbmmake -black 40 24 | pnmpad -white -left 8 -right 16 -top 8 -bottom 8 >"$home/pic.pbm"
# The load checks for Esc at every row: the snapshot waits until it is done.
printf 'wait 1000\nsnap %s/shown.pbm\n' "$home" >"$home/look.script"
chmod 644 "$home"/*
cd "$home" || exit 1
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" ASAN_OPTIONS=detect_leaks=0 \
    INKM_HOST="script:$home/look.script" INKM_LOG="$home/log" \
    "$prefix/bin/inkwellington" pic.pbm >"$home/out" 2>&1
status=$?
fail=0
[ "$status" = 3 ] || { echo "FAIL: exit status $status, expected 3 (the script ran out)"; cat "$home/out"; fail=1; }
# The picture shows at the window's corner (88, 16), exactly as netpbm reads it.
if [ -f "$home/shown.pbm" ]; then
    pamcut -left 88 -top 16 -width 64 -height 40 "$home/shown.pbm" | pnmtoplainpnm >"$home/got.txt"
    pnmtoplainpnm "$home/pic.pbm" | cmp -s - "$home/got.txt" || { echo "FAIL: the picture is not on the screen"; fail=1; }
else
    echo "FAIL: no snapshot"; fail=1
fi
[ $fail = 0 ] && echo "installed program started by an unprivileged user: passed"
exit $fail
