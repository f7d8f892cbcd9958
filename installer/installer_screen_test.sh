#!/usr/bin/env bash
# The installer in a real terminal: inkminst runs in tmux (its own server
# socket, TERM set), keys go in with send-keys, the screen comes back with
# capture-pane. Checks the screen, the line editor's rules, the messages
# and the program file's bytes, then that the paint program's next run
# starts with what was saved.
#   installer_screen_test.sh INKMINST DIST_DIR
# DIST_DIR holds inkm and INKM.RES. Exit 77 (skipped) without tmux.
set -u
inst=$(readlink -f "$1") dist=$(readlink -f "$2")
command -v tmux >/dev/null || { echo "SKIP: no tmux"; exit 77; }
# Short 8.3 names all the way, so the DOS path of the folder is its own
# name in upper case.
work=$(mktemp -d /tmp/ikXXXXXX)
sock="inkminst$$"
printf 'set -g status off\nset -s exit-empty off\n' >"$work/tmux.conf"
T() { tmux -L "$sock" -f "$work/tmux.conf" "$@"; }
trap 'T kill-server 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# --- the terminal ---

# start DIR [COLUMNS ROWS]: a fresh session running the installer in DIR.
# Each session has a name of its own: a name used again could meet the
# last one's pane.
n_sessions=0
start() {
    n_sessions=$((n_sessions + 1))
    sess="s$n_sessions"
    # The shell stays a while after the installer: the pane of a process
    # that has ended may lose its last output.
    T new-session -d -s "$sess" -x "${2:-80}" -y "${3:-25}" -c "$1" \
        "env TERM=screen LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 ${run_env:-} '$inst'; echo \"[exit \$?]\"; exec sleep 60"
}
screen() { T capture-pane -p -t "$sess"; }
ended_with() { dead && screen | grep -qxF "$1"; }
line() { screen | sed -n "$1p" | sed 's/ *$//'; }
dead() { screen | grep -q '^\[exit [0-9]*\]$'; }
status() { screen | sed -n 's/^\[exit \([0-9]*\)\]$/\1/p'; }
# The field row whose label is highlighted.
current() {
    local n
    n=$(T capture-pane -p -e -t "$sess" | sed -n '3,22p' | grep -n $'\e\\[7m' | head -1 | cut -d: -f1)
    [ -n "$n" ] && echo $((n + 2))
}
# waits until the command succeeds (10 s at most)
until_() { local i; for i in $(seq 200); do "$@" && return 0; sleep 0.05; done; return 1; }
at() { [ "$(current)" = "$1" ]; }
shows() { [ "$(line "$1")" = "$2" ]; }
# keys TOKEN...: a key name as send-keys has it, or ":text" typed as is.
keys() {
    local k
    for k in "$@"; do
        if [[ $k == :* ]]; then T send-keys -t "$sess" -l "${k#:}"; else T send-keys -t "$sess" "$k"; fi
    done
}
# go ROW: Home, then Down to the row, and wait until it is the current one.
go() {
    keys Home
    local i
    for ((i = 3; i < $1; i++)); do keys Down; done
    until_ at "$1" || bad "field of row $1 never became current (at $(current))"
}
# After the keys of a case, Down is handled only once they all were.
settle() {
    local next=$(($1 + 1))
    [ "$next" -gt 22 ] && next=3
    keys Down
    until_ at "$next" || bad "field of row $next never became current after row $1 (at $(current))"
}

# The labels, by row, as the installer must show them from column 4.
declare -A label=(
    [3]="           Default printer:" [4]="              Printer port:" [5]="         Default new width:"
    [6]="         Default new depth:" [7]="          Macbinary header:" [8]="    Compress IFF/LBM files:"
    [9]="       Compress TIFF files:" [10]="      Create GIF 87a files:" [11]="    Default to full screen:"
    [12]="          Startup function:" [13]="         Default file type:" [14]=" File type for save screen:"
    [15]="    Pattern file extension:" [16]="      Brush file extension:" [17]="       Small airbrush size:"
    [18]="       Large airbrush size:" [19]="                 Menu type:" [20]="              Image memory:"
    [21]="                 Drive map:" [22]="           Path to INK.RES:"
)
row_text() { echo "   ${label[$1]}$2" | sed 's/ *$//'; }

# --- the program file ---

block_offset() { echo $((0x$(objdump -h "$1" | awk '$2 == "inkm_config" { print $6 }'))); }
# put_word FILE OFFSET VALUE, put_text FILE OFFSET SIZE TEXT: little-endian word, NUL-filled text.
put_word() { printf "\\x$(printf %02x $(($3 & 255)))\\x$(printf %02x $(($3 >> 8)))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
put_text() { { printf '%s' "$4"; head -c $(($3 - ${#4})) /dev/zero; } | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
block_of() { tail -c +$(($(block_offset "$1") + 1)) "$1" | head -c 239 >"$2"; }
# Every byte that differs lies in the block.
only_block_changed() {
    local off
    off=$(block_offset "$1")
    [ "$(stat -c %s "$1")" = "$(stat -c %s "$2")" ] || { bad "$3: the file's size changed"; return; }
    cmp -l "$1" "$2" | awk -v lo=$((off + 1)) -v hi=$((off + 239)) '$1 < lo || $1 > hi { bad = 1 } END { exit bad }' ||
        bad "$3: bytes outside the block changed"
}
dos_dir() { echo "C:$(echo "$1" | tr '/a-z' '\\A-Z')\\"; }

# --- one session through every field ---
mkdir -p "$work/prog" "$work/res" "$work/else"
cp "$dist/inkm" "$work/prog/inkm"
chmod 750 "$work/prog/inkm"
cp "$dist/INKM.RES" "$work/res/INKM.RES"
cp "$work/prog/inkm" "$work/before"
start "$work/prog"
until_ shows 22 "$(row_text 22 " $(dos_dir "$work/prog")")" ||
    bad "the resource directory is not filled with the folder the installer runs in: $(line 22)"
screen >"$work/main_screen.txt"
echo "--- the main screen ---"; cat "$work/main_screen.txt"; echo "---"
# Rows and values as shipped, the title and help rows.
[ "$(line 1)" = "   Inkwellington installer version 3.0                     RUN TIME DEFAULTS" ] || bad "title row: $(line 1)"
[ "$(line 25)" = "   ↨ moves, ◄─┘ toggles or edits, Esc aborts, F10 saves changes" ] || bad "help row: $(line 25)"
T capture-pane -p -e -t "$sess" | sed -n 1p | grep -q $'^\e\\[7m' || bad "the title row is not highlighted"
while IFS='|' read -r row value; do
    shows "$row" "$(row_text "$row" "$value")" || bad "row $row as shipped: '$(line "$row")'"
done <<'EOF'
3| PostScript 100 DPI
4| LPT1
5| 640
6| 480
7| YES
8| YES
9| YES
10| NO
11| NO
12| NONE
13| PCX
14| PCX
15| PTN
16| BRS
17| 6
18| 12
19| DROP DOWN
20| DOS
21| ABCDEFGHIJ
EOF
for r in 2 23 24; do [ -z "$(line $r)" ] || bad "row $r is not empty: $(line $r)"; done
at 3 || bad "the first field is not the current one at the start"
[ "$(T display -p -t "$sess" '#{cursor_flag}')" = 0 ] || bad "the cursor shows outside an edit"

# Up from the first field is the last; Down from the last the first; End, Home.
keys Up; until_ at 22 || bad "Up from the first field: at $(current)"
keys Down; until_ at 3 || bad "Down from the last field: at $(current)"
keys End; until_ at 22 || bad "End: at $(current)"
keys Home; until_ at 3 || bad "Home: at $(current)"

# The line editor: underscores over the field, the cursor after the text.
go 5
keys Enter
until_ shows 5 "$(row_text 5 " 640__")" || bad "the edit of the width shows: '$(line 5)'"
[ "$(T display -p -t "$sess" '#{cursor_flag} #{cursor_x} #{cursor_y}')" = "1 34 4" ] ||
    bad "edit cursor: $(T display -p -t "$sess" '#{cursor_flag} #{cursor_x} #{cursor_y}'), want visible at column 35 of row 5"
keys Escape
until_ shows 5 "$(row_text 5 " _____")" || bad "Esc does not empty the edit: '$(line 5)'"
keys Enter
settle 5
shows 5 "$(row_text 5 " 640")" || bad "an emptied number changed the width: '$(line 5)'"

# ROW|KEYS|VALUE SHOWN AFTER|WHAT
while IFS='|' read -r row ks value what; do
    [ -z "$row" ] && continue
    go "$row"
    # shellcheck disable=SC2086
    keys $ks
    settle "$row"
    shows "$row" "$(row_text "$row" "$value")" || bad "$what: row $row shows '$(line "$row")', want '$value'"
done <<EOF
5|Enter Escape :32760 Enter| 640|32760 is refused
5|Enter Escape :32759 Enter| 32759|32759 is accepted
5|Enter Escape :31 Enter| 32759|31 is refused
6|Enter Escape :abc Enter| 480|letters give 0, refused
6|Enter :12 Escape Enter| 480|Esc in the editor, then nothing typed
17|Enter BSpace :3 Enter| 3|3 is the smallest airbrush
18|Enter BSpace BSpace :48 Enter| 12|48 is too large an airbrush
13|Enter Escape Enter| PCX|an emptied type keeps the old one
13|Enter Escape :gif Enter| GIF|a type typed in lower case is stored upper case
14|Enter Home DC IC :t Enter| TCX|Del, then a character inserted in insert mode
15|Enter Home :x Enter| XTN|a character in overwrite mode replaces
16|Enter Left BSpace Enter| BS|Backspace inside the text
16|Enter End :bbbb Enter| BSB|a full text takes no more
21|Enter End :kl Enter| ABCDEFGHIJKL|the drive map grows
22|Enter Escape :$(dos_dir "$work/res" | sed 's/\\$//' | tr 'A-Z' 'a-z') Enter| $(dos_dir "$work/res")|a path without the final backslash gets one
3|Enter| PostScript 150 DPI|the next printer
4|Enter| LPT2|the next port
7|Enter| NO|Macbinary header flipped
8|Enter| NO|IFF/LBM compression flipped
9|Enter| NO|TIFF compression flipped
10|Enter| YES|GIF 87a flipped
11|Enter| YES|full screen flipped
12|Enter| NEW|the next start-up function
19|Enter| PULL DOWN|the other menu type
20|Enter| XMS|the next image memory
5|Enter Escape :200 Enter| 200|a new width
6|Enter Escape :100 Enter| 100|a new depth
EOF
# The insert-mode cursor is the tall one where the terminal has it; at
# least it shows while editing and hides after.
[ "$(T display -p -t "$sess" '#{cursor_flag}')" = 0 ] || bad "the cursor shows after the edits"

keys F10
until_ ended_with "inkm updated." || { bad "F10: no \"inkm updated.\""; screen; }
[ "$(status)" = 0 ] || bad "F10: exit status $(status)"
prog="$work/prog/inkm"
only_block_changed "$work/before" "$prog" "F10"
[ "$(stat -c %a "$prog")" = 750 ] || bad "the program file's mode is now $(stat -c %a "$prog")"
# The block as the layout says it must be now: the one as shipped with the
# changed fields at their offsets.
block_of "$work/before" "$work/want"
for wv in 14:6 16:1 26:200 28:100 30:2 32:1 34:16 36:4096 40:65535 42:1 44:1 12:2 22:3; do
    put_word "$work/want" "${wv%%:*}" "${wv#*:}"
done
put_text "$work/want" 52 4 GIF
put_text "$work/want" 48 4 TCX
put_text "$work/want" 56 4 XTN
put_text "$work/want" 60 4 BSB
put_text "$work/want" 64 27 ABCDEFGHIJKL
put_text "$work/want" 91 81 "$(dos_dir "$work/res")"
block_of "$prog" "$work/got"
cmp -s "$work/want" "$work/got" || { bad "the stored block differs from the fields set"; cmp -l "$work/want" "$work/got" | head; }

# The next run of the paint program, from another folder, starts with it:
# the New dialog (start-up function NEW) proposing 200 x 100, a picture of
# that size in the full-screen layout, and pull-down menus (a menu opened
# on the press closes on the release).
cat >"$work/else/look.script" <<EOF
wait 300
snap $work/else/dialog.pbm
click 70 124
wait 300
snap $work/else/picture.pbm
move 70 5
down left
wait 100
snap $work/else/held.pbm
up left
wait 100
snap $work/else/released.pbm
EOF
(cd "$work/else" && ASAN_OPTIONS=detect_leaks=0 INKM_HOST="script:$work/else/look.script" "$prog" >out 2>&1)
st=$?
[ "$st" = 3 ] || { bad "the paint program ended with $st, not 3 (the script ran out)"; cat "$work/else/out"; }
# area FILE X Y W H: 0 or 1 when every pixel of it is white or black, else "mixed".
area() {
    local v
    v=$(pamcut -left "$2" -top "$3" -width "$4" -height "$5" "$1" | pnmtoplainpnm | tail -n +3 | tr -d ' \n' | fold -w1 | sort -u | tr -d '\n')
    [ "${#v}" = 1 ] && echo "$v" || echo mixed
}
if [ -f "$work/else/released.pbm" ]; then
    # The New dialog's white box where the desktop pattern would be.
    [ "$(area "$work/else/dialog.pbm" 200 60 60 1)" = 0 ] || bad "no New dialog at start-up"
    # Full screen: the picture from (0, 12), 200 x 100 white, framed one
    # pixel outside (right and below; left and above are off the screen).
    for a in "0 12 200 100 0" "200 12 1 101 1" "0 112 201 1 1"; do
        read -r x y w h want <<<"$a"
        got=$(area "$work/else/picture.pbm" "$x" "$y" "$w" "$h")
        [ "$got" = "$want" ] || bad "picture area $w x $h at ($x, $y) is not all $want"
    done
    pnmtoplainpnm "$work/else/picture.pbm" >"$work/p.txt"
    pnmtoplainpnm "$work/else/held.pbm" >"$work/h.txt"
    pnmtoplainpnm "$work/else/released.pbm" >"$work/r.txt"
    cmp -s "$work/p.txt" "$work/h.txt" && bad "the File menu did not open on the press"
    cmp -s "$work/p.txt" "$work/r.txt" || bad "the File menu stayed open after the release: not pull-down"
else
    bad "no snapshots from the paint program"
fi

# --- a block whose menu type is 0: shown empty, Enter changes nothing ---
mkdir "$work/zero"
cp "$dist/inkm" "$work/zero/inkm"
put_word "$work/zero/inkm" $(($(block_offset "$work/zero/inkm") + 44)) 0
cp "$work/zero/inkm" "$work/zero_before"
start "$work/zero"
until_ at 3 || bad "menu type 0: the installer did not start"
shows 19 "$(row_text 19 "")" || bad "menu type 0 shows '$(line 19)'"
go 19
keys Enter
settle 19
shows 19 "$(row_text 19 "")" || bad "Enter on menu type 0 shows '$(line 19)'"
keys F10
until_ dead || bad "menu type 0: F10 did not end the installer"
# Saved untouched, the block changes only in the resource directory, which
# is now the folder the installer ran in.
block_of "$work/zero_before" "$work/want"
put_text "$work/want" 91 81 "$(dos_dir "$work/zero")"
block_of "$work/zero/inkm" "$work/got"
cmp -s "$work/want" "$work/got" || { bad "menu type 0: the stored block differs"; cmp -l "$work/want" "$work/got" | head; }

# --- the resource directory is a DOS path through the drive map ---
# Run where drive D: is $work, the installer fills in D:\PROG2\; the paint
# program finds its INKM.RES there through the same map, and not without it.
mkdir "$work/prog2"
cp "$dist/inkm" "$dist/INKM.RES" "$work/prog2/"
run_env="INKM_DRIVES='C=/;D=$work'"
start "$work/prog2"
run_env=
until_ shows 22 "$(row_text 22 ' D:\PROG2\')" || bad "the folder through drive D: shows as '$(line 22)'"
keys F10
until_ ended_with "inkm updated." || { bad "drive D:: no \"inkm updated.\""; screen; }
printf 'wait 100\n' >"$work/else/wait.script"
for drives in "C=/;D=$work|3" "C=/|1"; do
    (cd "$work/else" && INKM_DRIVES="${drives%|*}" ASAN_OPTIONS=detect_leaks=0 INKM_HOST="script:$work/else/wait.script" \
        "$work/prog2/inkm" >out 2>&1)
    st=$?
    [ "$st" = "${drives#*|}" ] || { bad "with INKM_DRIVES=${drives%|*} the paint program ended with $st"; cat "$work/else/out"; }
done

# --- a path longer than the screen shows: all of it is stored ---
mkdir "$work/long"
cp "$dist/inkm" "$work/long/"
long='C:\ABCDEFGH\ABCDEFGH\ABCDEFGH\ABCDEFGH\ABCDEFGH\ABCDEFGH\END'
start "$work/long"
until_ at 3 || bad "long path: the installer did not start"
go 22
keys Enter Escape ":$long"
# The edit's window ends at column 79, with the cursor after the text.
until_ shows 22 "$(row_text 22 " ${long:13}_")" || bad "the long path's edit shows '$(line 22)'"
[ "$(T display -p -t "$sess" '#{cursor_x}')" = 78 ] || bad "long path: cursor at $(T display -p -t "$sess" '#{cursor_x}')"
keys Enter
settle 22
# Shown up to the last column, not wrapped.
shows 22 "$(row_text 22 " ${long:0:49}")" || bad "the long path shows '$(line 22)'"
shows 23 "" || bad "the long path ran into row 23: '$(line 23)'"
keys F10
until_ ended_with "inkm updated." || { bad "long path: no \"inkm updated.\""; screen; }
block_of "$work/long/inkm" "$work/got"
[ "$(dd if="$work/got" bs=1 skip=91 count=81 status=none | tr -d '\0')" = "$long\\" ] || bad "the long path is not stored whole"

# --- a terminal made too small meanwhile says so, and the screen comes back ---
mkdir "$work/resize"
cp "$dist/inkm" "$work/resize/"
start "$work/resize"
until_ at 3 || bad "resize: the installer did not start"
keys Down
until_ at 4 || bad "resize: Down"
T resize-window -t "$sess" -x 70 -y 20
until_ shows 1 "inkminst needs a terminal of 80 x 25 or more; this one is 70 x 20." || bad "resize: '$(line 1)'"
T resize-window -t "$sess" -x 80 -y 25
until_ shows 4 "$(row_text 4 " LPT1")" || bad "resize: the screen did not come back: '$(line 4)'"
at 4 || bad "resize: the current field is now row $(current)"
keys Escape
until_ ended_with "Aborted" || { bad "resize: Esc did not abort"; screen; }

# --- the failure table: the message, the exit status, the file unchanged ---
# NAME|PREPARE (on $f, the copy of inkm)|KEYS|MESSAGE|STATUS
while IFS='|' read -r name prep ks message want_status; do
    [ -z "$name" ] && continue
    d="$work/f_$name"
    mkdir "$d"
    f="$d/inkm"
    cp "$dist/inkm" "$f"
    off=$(block_offset "$f")
    eval "$prep"
    [ -f "$f" ] && cp "$f" "$work/f_$name.before"
    cols=80
    [ "$name" = small ] && cols=79
    start "$d" "$cols" 25
    if [ -n "$ks" ]; then
        until_ at 3 || bad "$name: the installer did not start"
        # shellcheck disable=SC2086
        keys $ks
    fi
    until_ ended_with "$message" || { bad "$name: no \"$message\""; screen; }
    [ "$(status)" = "$want_status" ] || bad "$name: exit status $(status), want $want_status"
    if [ -e "$work/f_$name.before" ]; then
        cmp -s "$work/f_$name.before" "$f" || bad "$name: the program file changed"
    fi
    [ "$(ls "$d" | grep -cv '^inkm$')" = 0 ] || bad "$name: something was left beside the program file: $(ls "$d")"
done <<'EOF'
missing|rm "$f"||Error locating inkm.|0
folder|rm "$f"; mkdir "$f"||Error locating inkm.|0
signature|put_text "$f" "$off" 4 XNKm||Error locating configuration block.|0
section|sed -i 's/inkm_config/inkm_cxnfig/' "$f"||Error locating configuration block.|0
version|put_word "$f" $((off + 8)) 104||Incorrect installer version.|0
esc||Enter Down Down Enter :7 Enter Escape|Aborted|0
small|||inkminst needs a terminal of 80 x 25 or more; this one is 79 x 25.|1
EOF

# An update that cannot be made leaves the file as it is: the block damaged
# by hand while the installer runs.
mkdir "$work/upd"
cp "$dist/inkm" "$work/upd/inkm"
start "$work/upd"
until_ at 3 || bad "update error: the installer did not start"
keys Enter
put_text "$work/upd/inkm" "$(block_offset "$work/upd/inkm")" 4 XNKm
cp "$work/upd/inkm" "$work/upd_before"
keys F10
until_ ended_with "Update error - inkm is unchanged." || { bad "no update error"; screen; }
cmp -s "$work/upd_before" "$work/upd/inkm" || bad "update error: the program file changed"

[ $fail = 0 ] && echo "installer in a terminal: passed"
exit $fail
