#!/usr/bin/env bash
# Runs a command as root in a throwaway copy of this machine's root: a
# private mount namespace whose / is an overlay over the machine's /, its
# writes in a tmpfs. What the command installs, upgrades or purges (dpkg,
# apt-get, maintainer scripts, triggers) lands in the tmpfs and is gone
# when it ends, so a package the machine has, inkwellington among them,
# is never removed or replaced, and nothing is left behind. It takes no
# download and no time (a chroot made by debootstrap would take minutes),
# and the packages the tests need are those the machine has. The
# machine's /tmp, /dev and /sys, and each FOLDER given, are the machine's
# own inside, so that the command's work and results outlive it. The
# command has a process namespace of its own (and so its own /proc), and
# policy-rc.d refuses every service action, so that no maintainer script
# run inside stops or starts a service of the machine.
#   throwaway_root.sh [--keep FOLDER]... COMMAND [ARG...]
# Exit 77 when this machine allows no mount namespace or overlay.
set -u
keep=()
while [ "${1:-}" = --keep ]; do keep+=("$(realpath "$2")"); shift 2; done
[ "$(id -u)" = 0 ] || { echo "SKIP: a throwaway root needs root"; exit 77; }
top=$(mktemp -d /tmp/throwaway-root.XXXXXX)
trap 'rmdir "$top" 2>/dev/null' EXIT
unshare --mount --pid --fork --propagation private bash -c '
    set -e
    top=$1 n=$2
    shift 2
    keep=("${@:1:$n}")
    shift "$n"
    mount -t tmpfs -o mode=755 throwaway "$top"
    mkdir "$top/upper" "$top/work" "$top/root"
    if ! mount -t overlay throwaway -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work" "$top/root" 2>/dev/null; then
        echo "SKIP: no overlay file system over / here"; exit 77
    fi
    for m in /dev /sys /tmp "${keep[@]}"; do
        mkdir -p "$top/root$m"
        mount --rbind "$m" "$top/root$m"
    done
    mount -t proc proc "$top/root/proc"
    printf "#!/bin/sh\nexit 101\n" >"$top/root/usr/sbin/policy-rc.d"
    chmod 755 "$top/root/usr/sbin/policy-rc.d"
    exec chroot "$top/root" /usr/bin/env -C / THROWAWAY_ROOT=1 "$@"
' throwaway "$top" "${#keep[@]}" "${keep[@]}" "$@"
status=$?
[ $status = 1 ] && ! unshare --mount true 2>/dev/null && { echo "SKIP: no mount namespace here"; exit 77; }
exit $status
