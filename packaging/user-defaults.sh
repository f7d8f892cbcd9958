# Shared by the launcher and inkminst: the user's own folder and the user's
# own copy of the program in it, and root's copy with the defaults for
# everyone. Source it with inkm_system set to the folder of the installed
# program.
#
# Every user runs a copy of the installed program kept in
# ${XDG_DATA_HOME:-~/.local/share}/inkwellington/, beside a link to the
# installed INKM.RES. The copy's resource directory is that folder as the
# program sees it through the drive map, so it finds INKM.RES there and
# keeps the user's own GALLERY.RES there, while it runs in whatever folder
# the user started it from.
#
# The defaults are the configuration block inside the program file. The
# installed program is left as the package shipped it: root's defaults, the
# defaults for everyone, are a copy of it in the state folder ($inkm_state,
# made and kept by root's inkminst as a user's copy is). A user's copy
# follows everyone's program (root's copy while it is current with the
# installed program, else the installed program) until the user's inkminst
# changes it; the file own-defaults then marks it as holding the user's
# own. When everyone's program changes (an upgrade, root's inkminst), the
# copy is made again from it: with that block, or with the user's own block
# carried over. Every block is read and written by
# inkm_set_resource_directory, the installer's own block code.
inkm_state=@INKM_PROGRAM_TO_STATE@
case "$inkm_state" in
    /*) ;;
    *) inkm_state="$inkm_system/$inkm_state" ;;
esac

# The user's folder (nothing without a home folder). A relative
# XDG_DATA_HOME is ignored, as the XDG rules say.
inkm_user_dir() {
    case "${XDG_DATA_HOME:-}" in
        /*) printf '%s/inkwellington\n' "$XDG_DATA_HOME" ;;
        *) [ -n "${HOME:-}" ] && printf '%s/.local/share/inkwellington\n' "$HOME" ;;
    esac
}

# inkm_stamp FILE: the identity of a program file as it is now.
inkm_stamp() { cksum <"$1" | cut -d' ' -f1,2; }

# inkm_current DIR FROM: DIR holds a copy made from FROM as it is now. Only
# regular files are read: a pipe in the user's folder would hold the read.
inkm_current() {
    [ -f "$1/inkm" ] && [ -f "$1/inkm.stamp" ] && [ "$(cat "$1/inkm.stamp" 2>/dev/null)" = "$(inkm_stamp "$2")" ]
}

# Everyone's program: root's copy, while it was made from the installed
# program as it is now (an upgrade makes it again), else the installed one.
inkm_everyones() {
    if inkm_current "$inkm_state" "$inkm_system/inkm"; then
        printf '%s/inkm\n' "$inkm_state"
    else
        printf '%s/inkm\n' "$inkm_system"
    fi
}

# inkm_set_block [--defaults-from OLD] PROGRAM FOLDER: the block code; its
# message (when it fails) is left in inkm_why, without the tool's name.
inkm_set_block() {
    inkm_why=$("$inkm_system/inkm_set_resource_directory" "$@" 2>&1)
    _status=$?
    inkm_why=$(printf '%s\n' "$inkm_why" | head -1 | sed 's/^[^:]*: //')
    return $_status
}

# inkm_user_program DIR [FROM]: DIR holds the link to INKM.RES and the copy
# DIR/inkm, current with FROM (default everyone's program) and with DIR as
# its resource directory through the drive map of this run (set again
# whenever that path has changed). False, with the reason in inkm_why, when
# DIR cannot be made or reached through the drive map. A user's own block
# that another version of the program cannot take is kept in DIR/inkm.old,
# and the user is told so on the standard error.
inkm_user_program() {
    _dir=$1
    _from=${2:-$(inkm_everyones)}
    [ -n "$_dir" ] || { inkm_why="no home folder to keep your folder in"; return 1; }
    mkdir -p "$_dir" 2>/dev/null || { inkm_why="cannot make $_dir"; return 1; }
    # An INKM.RES of the user's own there stays.
    if [ ! -e "$_dir/INKM.RES" ] || [ -L "$_dir/INKM.RES" ]; then
        ln -sfn "$inkm_system/INKM.RES" "$_dir/INKM.RES" 2>/dev/null ||
            { inkm_why="cannot write in $_dir"; return 1; }
    fi
    if inkm_current "$_dir" "$_from"; then
        inkm_set_block "$_dir/inkm" "$_dir"
        return
    fi
    # Made beside and renamed over the old copy, which may be running.
    _new="$_dir/.inkm-new.$$"
    cp "$_from" "$_new" 2>/dev/null && chmod 755 "$_new" ||
        { rm -f "$_new"; inkm_why="cannot copy the program into $_dir"; return 1; }
    _own=no
    [ -f "$_dir/own-defaults" ] && [ -f "$_dir/inkm" ] && _own=yes
    if [ $_own = yes ]; then
        inkm_set_block --defaults-from "$_dir/inkm" "$_new" "$_dir"
        _set=$?
        if [ $_set = 3 ]; then
            mv -f "$_dir/inkm" "$_dir/inkm.old"
            _own=no
            echo "inkwellington: your own defaults in $_dir/inkm do not fit the installed program;" \
                 "they are kept in $_dir/inkm.old and the defaults for everyone apply." \
                 "Run inkminst to set yours again." >&2
        fi
    fi
    if [ $_own = no ]; then
        rm -f "$_dir/own-defaults"
        inkm_set_block "$_new" "$_dir"
        _set=$?
    fi
    # The stamp too is written beside and renamed: whatever has its name
    # (a pipe would hold the write) is replaced.
    if [ $_set = 0 ] && mv -f "$_new" "$_dir/inkm" && inkm_stamp "$_from" >"$_new.stamp" &&
        mv -f "$_new.stamp" "$_dir/inkm.stamp"; then
        return 0
    fi
    rm -f "$_new" "$_new.stamp"
    return 1
}
