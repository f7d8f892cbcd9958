# Shared by the launcher, inkminst and the package's maintainer scripts:
# the user's own folder, where a user's own defaults live, and how defaults
# move from one copy of the program to another. Source it with inkm_system
# set to the folder of the installed program.
#
# The program works in the user's folder,
# ${XDG_DATA_HOME:-~/.local/share}/inkwellington/: a link there to the
# installed INKM.RES lets it find its resources, and what it keeps beside
# them (GALLERY.RES) is the user's own.
#
# The defaults are the configuration block inside the program file. A user
# who is not root gets a copy of the program in that folder (with a stamp
# of the installed program it was made from), and inkminst edits that
# copy; the launcher runs it while it is current. When the installed
# program changes (an upgrade, or root's defaults), the copy is made again
# from it with the user's block carried over, so the user keeps their
# defaults and gets the new program.

inkm_block_size=239

# The user's folder. A relative XDG_DATA_HOME is ignored, as the XDG rules say.
inkm_user_dir() {
    case "${XDG_DATA_HOME:-}" in
        /*) printf '%s/inkwellington\n' "$XDG_DATA_HOME" ;;
        *) printf '%s/.local/share/inkwellington\n' "$HOME" ;;
    esac
}

# inkm_block_offset FILE: the file offset of the configuration block, found
# by its signature and version words; fails unless there is exactly one.
inkm_block_offset() {
    _offsets=$(LC_ALL=C grep -obUaP 'INKm\x03\x00\x00\x00\x69\x00' "$1" 2>/dev/null | cut -d: -f1) || return 1
    [ -n "$_offsets" ] && [ "$(printf '%s\n' "$_offsets" | wc -l)" -eq 1 ] || return 1
    printf '%s\n' "$_offsets"
}

# inkm_rebuild PROGRAM BLOCK_FROM DEST: DEST becomes a copy of PROGRAM whose
# block is BLOCK_FROM's. DEST is replaced only when the copy is whole, so a
# running DEST is never written and a failure leaves DEST as it was. Fails
# when either file has no block of this version.
inkm_rebuild() {
    _from=$(inkm_block_offset "$2") && _to=$(inkm_block_offset "$1") || return 1
    _tmp="$(dirname "$3")/.inkm-new.$$"
    if cp "$1" "$_tmp" && chmod 755 "$_tmp" &&
        dd if="$2" bs=1 skip="$_from" count="$inkm_block_size" 2>/dev/null |
            dd of="$_tmp" bs=1 seek="$_to" count="$inkm_block_size" conv=notrunc 2>/dev/null &&
        cmp -s -n "$inkm_block_size" -i "$_from:$_to" "$2" "$_tmp" &&
        mv -f "$_tmp" "$3"; then
        return 0
    fi
    rm -f "$_tmp"
    return 1
}

# The block's resource directory (81 bytes at 91): empty means the current
# directory, which is how the launcher gives each user a folder of their
# own. inkminst fills an empty one with the folder it ran in.
inkm_resource_dir_empty() {
    _at=$(inkm_block_offset "$1") || return 1
    [ "$(dd if="$1" bs=1 skip=$((_at + 91)) count=1 2>/dev/null | od -An -tu1 | tr -d ' ')" = 0 ]
}
# inkm_clear_resource_dir FILE: empties it again, replacing FILE whole.
inkm_clear_resource_dir() {
    _at=$(inkm_block_offset "$1") || return 1
    _tmp="$(dirname "$1")/.inkm-new.$$"
    if cp -p "$1" "$_tmp" &&
        head -c 81 /dev/zero | dd of="$_tmp" bs=1 seek=$((_at + 91)) count=81 conv=notrunc 2>/dev/null &&
        mv -f "$_tmp" "$1"; then
        return 0
    fi
    rm -f "$_tmp"
    return 1
}

# The identity of the installed program as it is now.
inkm_stamp() { cksum <"$inkm_system/inkm" | cut -d' ' -f1,2; }

# inkm_prepare_folder DIR: the user's folder, with INKM.RES reachable in it
# (an INKM.RES of the user's own there stays).
inkm_prepare_folder() {
    mkdir -p "$1" 2>/dev/null || return 1
    [ -e "$1/INKM.RES" ] && [ ! -L "$1/INKM.RES" ] && return 0
    ln -sfn "$inkm_system/INKM.RES" "$1/INKM.RES" 2>/dev/null
}

# inkm_user_copy_current DIR: true when DIR holds the user's own program,
# made again from the installed one first when that changed. When the
# user's block cannot be carried over (a new version with another block),
# the old copy is kept as inkm.old, the user is told, and this is false.
inkm_user_copy_current() {
    [ -f "$1/inkm" ] || return 1
    [ "$(cat "$1/inkm.stamp" 2>/dev/null)" = "$(inkm_stamp)" ] && return 0
    inkm_rebuild "$inkm_system/inkm" "$1/inkm" "$1/inkm" && inkm_stamp >"$1/inkm.stamp" && return 0
    mv -f "$1/inkm" "$1/inkm.old" 2>/dev/null
    echo "inkwellington: your own defaults in $1/inkm do not fit the installed program;" \
         "they are kept in $1/inkm.old and the defaults for everyone apply. Run inkminst to set yours again." >&2
    return 1
}

# inkm_make_user_copy DIR: DIR holds a copy of the installed program with
# its defaults, ready for inkminst.
inkm_make_user_copy() {
    inkm_prepare_folder "$1" &&
        inkm_rebuild "$inkm_system/inkm" "$inkm_system/inkm" "$1/inkm" &&
        inkm_stamp >"$1/inkm.stamp"
}
