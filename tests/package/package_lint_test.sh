#!/usr/bin/env bash
# The Debian package as Debian's own checkers see it: lintian without
# errors or warnings, the desktop entry, the AppStream data and the manual
# pages as their validators read them, the files where Debian wants them,
# the icons at their sizes, and dependencies that name the libraries the
# driver modules inside INKM.RES load.
#   package_lint_test.sh DEB
set -u
deb=$1
[ -f "$deb" ] || { echo "FAIL: no package $deb"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || failed "lintian: $(grep -v 'root privileges' "$work/lintian")"
grep -v 'root privileges' "$work/lintian"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"

# Only Debian's places: what a user types in /usr/bin, the program's own
# folder in /usr/libexec, the rest in /usr/share.
stray=$(cd "$root" && find . -type f | grep -vE '^\./usr/(bin/[^/]+|libexec/inkwellington/[^/]+|share/.+)$')
[ -z "$stray" ] || failed "files outside Debian's places: $stray"
for f in usr/bin/inkwellington usr/libexec/inkwellington/inkm usr/libexec/inkwellington/INKM.RES \
         usr/share/man/man1/inkwellington.1.gz usr/share/doc/inkwellington/copyright; do
    [ -e "$root/$f" ] || failed "missing $f"
done

# The installer, when the build has one, comes with its command and page.
if [ -e "$root/usr/libexec/inkwellington/inkminst" ]; then
    for f in usr/bin/inkminst usr/share/man/man1/inkminst.1.gz; do
        [ -e "$root/$f" ] || failed "the installer is packaged without $f"
    done
fi

# Dependencies: those the driver modules load (libpng, libtiff, giflib) and
# the window's (SDL2); no development or sanitizer package.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for lib in libpng16-16 libtiff6 libgif7 libsdl2-2.0-0 libc6; do
    grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || failed "Depends lacks $lib"
done
grep -qE -- '-dev|libasan|libubsan' <<<"$depends" && failed "Depends names a build-only package"
for field in Section:graphics Package:inkwellington; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] || failed "${field%%:*} is not ${field#*:}"
done

# The desktop entry: valid, opens a file, and names a MIME type that
# shared-mime-info knows for each of the nine formats.
desktop="$root/usr/share/applications/inkwellington.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ] || failed "desktop-file-validate: $out"
grep -qx 'Exec=inkwellington %f' "$desktop" || failed "the entry does not run inkwellington %f"
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n')
while read -r format mime; do
    grep -qx "$mime" <<<"$types" || failed "MimeType lacks $mime ($format)"
    grep -q "<mime-type type=\"$mime\"" /usr/share/mime/packages/freedesktop.org.xml ||
        failed "$mime ($format) is no type shared-mime-info knows"
done <<'EOF'
PCX image/vnd.zbrush.pcx
PNG image/png
MacPaint image/x-macpaint
IFF/LBM image/x-ilbm
TIFF image/tiff
GIF image/gif
BMP image/bmp
PBM image/x-portable-bitmap
XBM image/x-xbitmap
EOF

# AppStream data.
for f in "$root"/usr/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$f" >"$work/as" 2>&1 || failed "appstreamcli: $(cat "$work/as")"
done

# Manual pages: man reads them without a warning.
pages=("$root"/usr/share/man/man1/*.1.gz)
for page in "${pages[@]}"; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || failed "man --warnings $(basename "$page"): $out"
done
zcat "$root/usr/share/man/man1/inkwellington.1.gz" | grep -q '^\.SH EXIT STATUS' || failed "inkwellington(1) has no EXIT STATUS"

# Icons at the sizes their folders say.
for size in 16 22 24 32 48 64 128 256; do
    icon="$root/usr/share/icons/hicolor/${size}x$size/apps/inkwellington.png"
    got=$(pngtopnm "$icon" 2>/dev/null | pamfile 2>/dev/null | grep -oE '[0-9]+ by [0-9]+')
    [ "$got" = "$size by $size" ] || failed "icon ${size}x$size is ${got:-missing}"
done

[ $fail = 0 ] && echo "package lint passed"
exit $fail
