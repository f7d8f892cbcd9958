#!/usr/bin/env bash
# The window as the desktop knows it, under Xvfb: its class is the one the
# desktop entry names, and it carries the program's icon (_NET_WM_ICON: the
# brush, black on a transparent background).
#   desktop_identity_test.sh INKM DIST_DIR DESKTOP_ENTRY
set -u
entry=$(realpath "$3")
. "$(dirname "$0")/desktop_session.sh" "$1" "$2"
fail=0
failed() { echo "FAIL: $*"; fail=1; }

start_inkm
class=$(xprop -id "$wid" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "inkwellington", "inkwellington"' ] || failed "window class: $class"
grep -qx 'StartupWMClass=inkwellington' "$entry" || failed "the desktop entry names no StartupWMClass=inkwellington"
# _NET_WM_ICON: width, height, then ARGB words row by row.
read -r -a icon < <(xprop -id "$wid" -notype -f _NET_WM_ICON 32c ' $0+' _NET_WM_ICON | tr -d ',' | sed 's/^_NET_WM_ICON *//')
if [ ${#icon[@]} -lt 2 ]; then
    failed "the window has no icon"
else
    w=${icon[0]} h=${icon[1]}
    [ "$w" -ge 32 ] && [ "$h" = "$w" ] || failed "icon is ${w}x$h"
    [ ${#icon[@]} = $((2 + w * h)) ] || failed "icon has ${#icon[@]} words for ${w}x$h"
    argb() { printf '%08x' $((icon[2 + $2 * w + $1])); }
    # The corner is background, the brush's tip (art pixel 5, 25) black.
    [ "$(argb 0 0 | cut -c1-2)" = 00 ] || failed "icon corner is $(argb 0 0), not transparent"
    s=$((w / 32))
    [ "$(argb $((5 * s)) $((25 * s)))" = ff000000 ] || failed "brush tip is $(argb $((5 * s)) $((25 * s))), not black"
fi
stop_inkm
[ $fail = 0 ] && echo "desktop identity test passed"
exit $fail
