#!/usr/bin/env bash
# The hicolor icons the build makes: every size a desktop asks for, each of
# that size, with a transparent background and the brush opaque; no time
# stamp in any file (the package is the same on every build); the SVG,
# rendered by librsvg (the renderer desktops use), is the 32- and the
# 256-pixel icon pixel for pixel.
#   desktop_icons_test.sh ICON_DIR
set -u
dir=$1
command -v rsvg-convert >/dev/null && [ -x /usr/bin/convert ] || { echo "SKIP: librsvg2-bin or ImageMagick missing"; exit 77; }
fail=0
failed() { echo "FAIL: $*"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 22 24 32 48 64 128 256; do
    png="$dir/$size/inkwellington.png"
    [ -f "$png" ] || { failed "no ${size}x$size icon"; continue; }
    got=$(/usr/bin/convert "$png" -format '%w %h %A' info:)
    [ "$got" = "$size $size Blend" ] || [ "$got" = "$size $size True" ] || failed "icon $size: $got (size, alpha)"
    # Corner: background; art pixel (8, 25): inside the brush's black tip.
    corner=$(/usr/bin/convert "$png" -format '%[fx:int(255*p{0,0}.a)]' info:)
    [ "$corner" = 0 ] || failed "icon $size: corner alpha $corner"
    tip=$(/usr/bin/convert "$png" -format "%[fx:int(255*p{$(((16 * 8 + 8) * size / 512)),$(((16 * 25 + 8) * size / 512))}.a)] %[fx:int(255*p{$(((16 * 8 + 8) * size / 512)),$(((16 * 25 + 8) * size / 512))}.r)]" info:)
    [ "$tip" = "255 0" ] || failed "icon $size: brush tip (alpha, red) $tip"
    grep -qa 'tIME' "$png" && failed "icon $size has a time stamp"
done
svg="$dir/inkwellington.svg"
if [ -f "$svg" ]; then
    for size in 32 256; do
        rsvg-convert -w $size -h $size "$svg" -o "$work/svg.png" || { failed "rsvg-convert cannot read the SVG"; break; }
        diff=$(/usr/bin/compare -metric AE "$work/svg.png" "$dir/$size/inkwellington.png" null: 2>&1)
        [ "$diff" = 0 ] || failed "the SVG at $size differs from the $size-pixel icon in $diff pixels"
    done
else
    failed "no SVG icon"
fi
[ $fail = 0 ] && echo "desktop icons test passed"
exit $fail
