#!/usr/bin/env bash
# The Debian source and binary packages as Debian's own checkers see them:
# lintian on the .changes without errors or warnings, the desktop entry,
# the AppStream data (pedantic) and the manual pages as their validators
# read them, the files where Debian wants them, the icons at their sizes,
# dependencies that name the libraries the driver modules inside INKM.RES
# load, the licence, a release's own home page and maintainer (no example
# placeholders), and no path of the build in any file.
#   package_lint_test.sh CHANGES    (scripts/package.sh's .changes)
set -u
changes=$(realpath "$1")
[ -f "$changes" ] || { echo "FAIL: no $changes"; exit 1; }
dist=$(dirname "$changes")
deb=$(ls "$dist"/inkwellington_*.deb 2>/dev/null | head -1)
[ -f "$deb" ] || { echo "FAIL: no package beside $changes"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }

echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
# (lintian's readelf of the fuzz corpora, overridden, complains on stderr.)
lintian --fail-on error,warning "$changes" >"$work/lintian" 2>"$work/lintian.err" ||
    failed "lintian: $(cat "$work/lintian") $(grep -v -e 'root privileges' -e 'readelf' "$work/lintian.err")"
cat "$work/lintian"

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
grep -qE "(^|, )cups( |,|$)" <<<"$(dpkg-deb -f "$deb" Suggests)" || failed "Suggests lacks cups"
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

# AppStream data: valid without a note even when pedantic, a lower-case
# reverse-DNS id that names its file, the licences, the package's home page.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ] || failed "not one AppStream file: ${metainfo[*]}"
appstreamcli validate --pedantic --no-net "${metainfo[0]}" >"$work/as" 2>&1 &&
    [ "$(grep -vc 'Validation was successful' "$work/as")" = 0 ] || failed "appstreamcli --pedantic: $(cat "$work/as")"
id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "${metainfo[0]}")
grep -qxE '[a-z][a-z0-9-]*(\.[a-z][a-z0-9_-]*){2,}' <<<"$id" || failed "AppStream id $id is no lower-case reverse-DNS name"
[ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] || failed "the AppStream file is not named after its id $id"
for want in '<metadata_license>CC0-1.0</metadata_license>' '<project_license>MIT</project_license>' \
            "<url type=\"homepage\">$(dpkg-deb -f "$deb" Homepage)</url>"; do
    grep -qF "$want" "${metainfo[0]}" || failed "the AppStream data lacks $want"
done

# A release's own values: no example domain anywhere in the package.
placeholders=$( (dpkg-deb -f "$deb"; cat "$root"/usr/share/doc/inkwellington/copyright "${metainfo[0]}") |
               grep -oiE '[a-z0-9.-]*example\.(com|org|net)[^ >"]*' | sort -u)
[ -z "$placeholders" ] || failed "placeholders in the package: $placeholders"
[ -n "$(dpkg-deb -f "$deb" Homepage)" ] || failed "no Homepage"

# The licence: machine-readable copyright, Expat for the project, the
# DejaVu fonts' licence for the bitmap fonts of INKM.RES.
copyright="$root/usr/share/doc/inkwellington/copyright"
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    failed "copyright is not machine-readable"
for license in Expat bitstream-vera CC0-1.0; do
    grep -qx "License: $license" "$copyright" || failed "copyright names no $license licence"
done

# Reproducible: the About box's build date is the changelog's (the date
# SOURCE_DATE_EPOCH stands for), and no file names the build's folder.
date=$(LC_ALL=C date -u -d "@$(dpkg-parsechangelog -l "$dist/src/debian/changelog" -S Timestamp)" '+%b %e %Y')
LC_ALL=C grep -qaF "$date" "$root/usr/libexec/inkwellington/inkm" || failed "the About box's date is not the changelog's ($date)"
for d in "$dist"/*.deb; do dpkg-deb -x "$d" "$work/all"; done
paths=$(grep -rlaF "$dist/src" "$work/all")
[ -z "$paths" ] || failed "the build's folder $dist/src is named in: $paths"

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
