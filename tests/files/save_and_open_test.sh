#!/usr/bin/env bash
# The whole program opening and saving pictures among what a host folder may
# hold: special files, read-only pictures, links, long names; a save synced
# before its rename, killed in the middle, or racing another copy.
#   save_and_open_test.sh INKM DIST_DIR SNAP_TEXT
set -u
inkm=$(realpath "$1") dist=$(realpath "$2") snap_text=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$dist/INKM.RES" "$work/"
chmod 644 "$work/INKM.RES"
export ASAN_OPTIONS=detect_leaks=0
fail=0 skipped=0
failed() { echo "FAIL: $*"; fail=1; }

# Open the picture named on the command line, Save (Alt+S), confirm the
# overwrite, and let the script run out (exit status 3).
printf 'wait 100\nkey Alt+S\nwait 10\nkey Enter\nwait 1000\n' >"$work/save.script"
# A fresh folder holding INKM.RES: the program finds it in its current folder.
fresh() {
    rm -rf "$work/$1"
    mkdir -p "$work/$1"
    cp "$work/INKM.RES" "$work/$1/"
    cd "$work/$1" || exit 1
}
run() { INKM_HOST=script:"$work/save.script" timeout -k 5 60 "$@"; }
# A plain PBM (P1) that the driver's save, raw PBM (P4), tells apart from its own.
plain_pbm() { pbmmake -"$1" 64 32 | pnmtoplainpnm >"$2"; }
saved() { [ "$(head -c 2 "$1")" = P4 ]; }

# --- Special files named like pictures are refused at once, never waited on.
for kind in fifo device folder; do
    fresh special
    case $kind in
        fifo) mkfifo X.PBM ;;
        device) ln -s /dev/null X.PBM ;;
        folder) mkdir X.PBM ;;
    esac
    INKM_HOST=script:"$work/save.script" timeout -k 5 20 "$inkm" X.PBM >out 2>err
    status=$?
    [ $status = 3 ] || failed "$kind X.PBM: exit status $status (124: it hung)"
    [ -p X.PBM ] || [ -L X.PBM ] || [ -d X.PBM ] || failed "$kind X.PBM was replaced"
done

# --- FIFOs named like a brush set, a pattern set, the gallery and INKM.RES:
# each refused at once with its own message. The sets are loaded in their
# editors (Extra > Set brush > Load, Extra > Edit fill > Load), the gallery
# opened (Desk > Gallery); each message is read from the alert at (96, 90).
fresh fifos
mkfifo X.BRS X.PTN GALLERY.RES
choose() { printf 'click 238 86\ntype %s\nkey Enter\nwait 10\n' "$1"; }
{
    printf 'key Alt+N\nwait 10\nkey Enter\nwait 100\n'
    printf 'click 200 5\nwait 10\nclick 230 116\nwait 10\nclick 200 186\n'
    choose X.BRS
    printf 'snap brushes.pbm\nkey Enter\nwait 10\nclick 80 186\nwait 10\n'
    printf 'click 200 5\nwait 10\nclick 230 26\nwait 10\nclick 320 210\n'
    choose X.PTN
    printf 'snap patterns.pbm\nkey Enter\nwait 10\nclick 88 210\nwait 10\n'
    printf 'click 20 5\nwait 10\nclick 40 26\nwait 10\nsnap gallery.pbm\nkey Enter\nwait 10\n'
} >fifos.script
INKM_HOST=script:fifos.script timeout -k 5 20 "$inkm" >out 2>err
status=$?
[ $status = 3 ] || failed "FIFO sets and gallery: exit status $status (124 or 137: it hung)"
for want in "brushes.pbm:Error reading file" "patterns.pbm:Error reading file" "gallery.pbm:Can't create gallery"; do
    snap=${want%%:*} text=${want#*:}
    got=$([ -f "$snap" ] && "$snap_text" "$snap" 96 90 ${#text})
    [ "$got" = "$text" ] || failed "FIFO ${snap%.pbm}: the alert says \"$got\", not \"$text\""
done
[ -p X.BRS ] && [ -p X.PTN ] && [ -p GALLERY.RES ] || failed "a FIFO was replaced: $(ls -l)"
fresh fifo_resources
rm INKM.RES
mkfifo INKM.RES
INKM_HOST=script:"$work/save.script" timeout -k 5 20 "$inkm" >out 2>err
status=$?
[ $status = 1 ] || failed "FIFO INKM.RES: exit status $status (124 or 137: it hung), not 1"
grep -qxF "Error opening the resource file." out || failed "FIFO INKM.RES: said $(head -c 200 out)"

# --- A picture named on the command line as a host file of the current
# folder, with a long name that has a blank, opens and saves back to that
# file; a DOS name in lower case still names its picture.
fresh relative
plain_pbm white "my drawing.pbm"
plain_pbm white PIC.PBM
run "$inkm" "my drawing.pbm" >out 2>err
saved "my drawing.pbm" || failed "\"my drawing.pbm\" on the command line was not opened and saved"
run "$inkm" pic.pbm >out 2>err
saved PIC.PBM || failed "the DOS name pic.pbm did not name PIC.PBM"
[ "$(ls -A | wc -l)" = 5 ] || failed "relative names: left $(ls -A)"

# --- A read-only picture: an unprivileged user may not replace it; root may,
# and its mode and owner stay.
as_nobody=
if setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
elif runuser -u nobody -- true 2>/dev/null; then
    as_nobody=(runuser -u nobody --)
fi
fresh readonly
plain_pbm white PIC.PBM
chmod 444 PIC.PBM
if [ -n "$as_nobody" ] && [ "$(id -u)" = 0 ]; then
    chown -R 65534:65534 .
    env HOME="$work/readonly" "${as_nobody[@]}" env INKM_HOST=script:"$work/save.script" timeout -k 5 60 "$inkm" PIC.PBM >out 2>err
    saved PIC.PBM && failed "a user's read-only picture was replaced"
    [ "$(stat -c %a PIC.PBM)" = 444 ] || failed "read-only picture: mode $(stat -c %a PIC.PBM)"
    [ -z "$(ls -A | grep -v -e '^INKM.RES$' -e '^PIC.PBM$' -e '^out$' -e '^err$')" ] ||
        failed "read-only picture: left $(ls -A)"
    run "$inkm" PIC.PBM >out 2>err
    saved PIC.PBM || failed "root could not replace a read-only picture"
    [ "$(stat -c '%a %u %g' PIC.PBM)" = "444 65534 65534" ] ||
        failed "replaced picture has mode and owner $(stat -c '%a %u %g' PIC.PBM), not 444 65534 65534"
else
    echo "skipped: no unprivileged user to run as"
    skipped=1
fi

# --- Through a link: the target, even outside the mapped folder, gets the
# picture and the link stays.
fresh linked
mkdir pics outside
cp INKM.RES pics/
plain_pbm white outside/REAL.PBM
ln -s ../outside/REAL.PBM pics/LINK.PBM
(cd pics && INKM_DRIVES="D=$work/linked/pics" run "$inkm" LINK.PBM >out 2>err)
[ -L pics/LINK.PBM ] || failed "the link was replaced by a file"
saved outside/REAL.PBM || failed "the link's target did not get the picture"

# --- A picture of three names (hard links, one in another folder): the new
# picture reaches every name, which stay one file with its mode, and nothing
# is left beside them.
fresh hardlinked
mkdir other
plain_pbm white PIC.PBM
chmod 640 PIC.PBM
ln PIC.PBM SAME.PBM
ln PIC.PBM other/PIC.PBM
inode=$(stat -c %i PIC.PBM)
run "$inkm" PIC.PBM >out 2>err
for name in PIC.PBM SAME.PBM other/PIC.PBM; do
    saved "$name" || failed "hard links: $name did not get the picture"
    [ "$(stat -c '%i %h %a' "$name")" = "$inode 3 640" ] ||
        failed "hard links: $name is inode, links, mode $(stat -c '%i %h %a' "$name"), not $inode 3 640"
done
[ "$(ls -A | sort | tr '\n' ' ')" = "INKM.RES PIC.PBM SAME.PBM err other out " ] || failed "hard links: left $(ls -A)"

# --- A name as long as the folder takes (250 bytes) opens and saves.
fresh long
name=$(printf 'a%.0s' $(seq 246)).pbm
plain_pbm white "$name"
run "$inkm" "./$name" >out 2>err
saved "$name" || failed "a 250-byte name was not saved"
[ "$(ls -A | wc -l)" = 4 ] || failed "long name: left $(ls -A)"

# --- Tracing needs ptrace; without it the rest is skipped.
if ! strace -o /dev/null true 2>/dev/null; then
    echo "skipped: strace cannot trace here"
    [ $fail = 0 ] && exit 77
    exit $fail
fi

# --- The new file is on the disk before it takes the picture's name, and
# the folder after, before the save counts as done.
fresh synced
plain_pbm white PIC.PBM
run strace -f -o trace -e trace=fsync,fdatasync,sync,syncfs,rename,renameat,renameat2,linkat "$inkm" PIC.PBM >out 2>err
saved PIC.PBM || failed "synced: not saved"
# The calls in order, by name: a sync, the rename onto PIC.PBM, a sync.
order=$(grep -E '^[0-9]+ +(fsync|fdatasync|sync|syncfs|rename|renameat|renameat2)\(' trace |
    sed -E 's/^[0-9]+ +([a-z0-9]+)\(.*"PIC\.PBM".*/\1-onto-picture/; s/^[0-9]+ +([a-z0-9]+)\(.*/\1/' |
    sed -E 's/^(fsync|fdatasync|sync|syncfs)$/sync/' | tr '\n' ' ')
[[ "$order" == *"sync "*"-onto-picture sync "* ]] || failed "synced: calls in order: $order"

# --- Killed during the save: at the driver's first write to the new file,
# or when the whole new file is about to be put in place. Nothing stays
# beside the picture, and the picture is the old one.
fresh killed
plain_pbm white PIC.PBM
cp PIC.PBM ORIGINAL
run strace -f -y -o trace -e trace=write "$inkm" PIC.PBM >out 2>err
# The program is the same each run: the Nth write is the same write.
nth=$(grep -E '^[0-9]+ +write\(' trace | grep -n "$work/killed/" | head -1 | cut -d: -f1)
if [ -z "$nth" ]; then
    failed "killed: no write into the folder traced"
else
    for calls in "write:when=$nth" "fsync,fdatasync,rename,renameat,renameat2,linkat"; do
        inject=${calls%%:*}:signal=KILL${calls#"${calls%%:*}"}
        cp ORIGINAL PIC.PBM
        run strace -f -o trace -e trace="${calls%%:*}" -e inject="$inject" "$inkm" PIC.PBM >out 2>err
        grep -q 'killed by SIGKILL' trace || failed "killed at $inject: the program was not killed"
        left=$(ls -A | grep -v -e '^INKM.RES$' -e '^PIC.PBM$' -e '^ORIGINAL$' -e '^out$' -e '^err$' -e '^trace$')
        [ -z "$left" ] || failed "killed at $inject: left $left"
        cmp -s PIC.PBM ORIGINAL || failed "killed at $inject: the picture changed"
    done
fi

# --- A save of a picture of two names fails or is killed while the new
# picture is copied into the file: the disk full at the second block of the
# copy, or at the reservation of room before it, or the program killed at the
# second block. Before the first block the file is untouched and nothing is
# left; after it, the whole new picture is kept beside the file with the
# file's extension (a 4000 x 2000 raw PBM, 1 MB, is copied in 16 blocks), and
# a failure says where.
fresh linkfault
pbmmake -black 4000 2000 | pnmtoplainpnm >ORIGINAL
# Save once the picture has loaded, row by row, each row a poll of the clock.
printf 'wait 3000\nkey Alt+S\nwait 10\nkey Enter\nwait 1000\n' >big.script
for case in "fallocate:error=ENOSPC untouched -" "pwrite64:error=ENOSPC:when=2 kept told" \
    "pwrite64:signal=KILL:when=2 kept -"; do
    read -r inject outcome telling <<<"$case"
    rm -f ./.inkm-* PIC.PBM SAME.PBM
    cp ORIGINAL PIC.PBM
    ln PIC.PBM SAME.PBM
    INKM_HOST=script:big.script timeout -k 5 120 strace -f -o trace -e trace="${inject%%:*}" -e inject="$inject" \
        "$inkm" PIC.PBM >out 2>err
    grep -q -e INJECTED -e "killed by SIGKILL" trace || failed "$inject: the save never came to it"
    [ "$(stat -c %h PIC.PBM)" = 2 ] && [ "$(stat -c %i PIC.PBM)" = "$(stat -c %i SAME.PBM)" ] ||
        failed "$inject: PIC.PBM and SAME.PBM are no longer one file"
    kept=$(ls -A | grep '^\.inkm-')
    case $outcome in
        untouched)
            cmp -s PIC.PBM ORIGINAL || failed "$inject: the picture changed"
            [ -z "$kept" ] || failed "$inject: left $kept"
            ;;
        kept)
            [[ "$kept" == .inkm-??????.PBM ]] || failed "$inject: kept \"$kept\", not one .inkm-XXXXXX.PBM"
            saved "$kept" && [ "$(pamfile "$kept" | awk '{print $4, $6}')" = "4000 2000" ] &&
                [ "$(pamsumm -sum -brief "$kept")" = 0 ] ||
                failed "$inject: $kept is not the whole black picture"
            ;;
    esac
    if [ "$telling" = told ]; then
        grep -qF "kept whole in $work/linkfault/$kept" err || { failed "$inject: stderr does not say where"; cat err; }
    fi
done

# --- Two copies saving one name at once: the file is always one whole
# picture, white or black, never a mixture; from round 4 on the file has a
# second name, which stays the same file.
fresh race
pbmmake -white 4000 2000 | pnmtoplainpnm >WHITE.PBM
pbmmake -black 4000 2000 | pnmtoplainpnm >BLACK.PBM
# Save as OUT.PBM through the selector: the name field at (229, 80)-(338, 93);
# the overwrite question, when OUT.PBM is there, is answered Ok.
printf 'wait 100\nclick 70 5\nwait 10\nclick 100 56\nwait 10\nclick 260 86\ntype OUT\nkey Enter\nwait 10\nkey Enter\nwait 3000\n' >saveas.script
for round in 1 2 3 4 5 6; do
    [ $round = 4 ] && ln OUT.PBM LINKED.PBM
    INKM_HOST=script:saveas.script timeout -k 5 60 "$inkm" WHITE.PBM >out1 2>err1 &
    INKM_HOST=script:saveas.script timeout -k 5 60 "$inkm" BLACK.PBM >out2 2>err2 &
    wait
    size=$(pamfile OUT.PBM 2>/dev/null | awk '{print $4, $6}')
    sum=$(pamsumm -sum -brief OUT.PBM 2>/dev/null)
    [ "$size" = "4000 2000" ] && { [ "$sum" = 0 ] || [ "$sum" = 8000000 ]; } ||
        failed "race round $round: OUT.PBM is $size with $sum white pixels"
    [ $round -lt 4 ] || [ "$(stat -c %i OUT.PBM)" = "$(stat -c %i LINKED.PBM)" ] ||
        failed "race round $round: LINKED.PBM is no longer OUT.PBM"
done
[ -z "$(ls -A | grep inkm)" ] || failed "race: left $(ls -A | grep inkm)"

[ $fail = 0 ] || exit 1
echo "save and open among special files, links and races: passed"
[ $skipped = 0 ] || exit 77
