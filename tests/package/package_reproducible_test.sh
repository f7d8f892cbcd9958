#!/usr/bin/env bash
# The source package builds with nothing but its build dependencies, and
# two builds of one commit give the same packages, byte for byte: a second
# build by scripts/package.sh, later, in another folder (SECOND_DIR), in
# another time zone and under another umask, in a throwaway root
# (throwaway_root.sh) pared down to the build dependencies of
# debian/control, build-essential and git (for the clean clone), against
# the packages of FIRST_DIR. On a difference, the files that differ are
# named.
#   package_reproducible_test.sh FIRST_DIR SECOND_DIR
# Exit 77 (skipped) when no throwaway root can be made here (not root).
set -u
first=$(realpath "$1") second=$(realpath -m "$2")
here=$(dirname "$(realpath "$0")")
source=$(realpath "$here/../..")
ls "$first"/*.deb >/dev/null 2>&1 || { echo "FAIL: no packages in $first"; exit 1; }
if [ -z "${THROWAWAY_ROOT:-}" ]; then
    mkdir -p "$(dirname "$second")"
    exec "$here/throwaway_root.sh" --keep "$source" --keep "$(dirname "$second")" "$(realpath "$0")" "$first" "$second"
fi

# Everything but the build dependencies goes, recommended packages too.
deps=$(perl -MDpkg::Control::Info -MDpkg::Deps -e '
    my $deps = deps_parse(Dpkg::Control::Info->new($ARGV[0])->get_source()->{"Build-Depends"},
                          build_dep => 1, reduce_arch => 1);
    print join(" ", map { $_->{package} } grep { $_->isa("Dpkg::Deps::Simple") } $deps->get_deps()), "\n"' \
    "$source/debian/control")
apt-mark auto $(apt-mark showmanual) >/dev/null
apt-mark manual build-essential dpkg-dev debhelper git ${deps//debhelper-compat/} >/dev/null ||
    { echo "FAIL: a build dependency is not installed: $deps"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o APT::AutoRemove::RecommendsImportant=false \
    -o APT::AutoRemove::SuggestsImportant=false autoremove --purge >/tmp/autoremove.log 2>&1 ||
    { echo "FAIL: the root could not be pared down"; tail -20 /tmp/autoremove.log; exit 1; }
echo "build root: $(dpkg -l | grep -c '^ii') packages (build dependencies: $deps)"
for tool in lintian xvfb libgtest-dev imagemagick ccache; do
    ! dpkg -s "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is still in the build root"; exit 1; }
done

(umask 0002 && TZ=XYZ-14 "$source/scripts/package.sh" "$second") >/dev/null ||
    { echo "FAIL: the build with nothing but the build dependencies failed"; tail -40 "$second/build.log"; exit 1; }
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
[ $fail = 0 ] && echo "package built with its build dependencies alone, and reproducible: passed"
exit $fail
