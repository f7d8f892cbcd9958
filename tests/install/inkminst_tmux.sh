# Sourced by the tests of the installed program: the real inkminst driven
# in tmux, and the configuration block of a program file read by its
# signature and version words. Needs failed() of the test and sock set to
# a tmux socket name of the test's own.
T() { tmux -L "$sock" -f /dev/null "$@"; }
screen() { T capture-pane -p -t "$1"; }
until_() { local i; for i in $(seq 200); do "$@" && return 0; sleep 0.05; done; return 1; }
shows() { screen "$1" | sed -n "$2p" | grep -qF -- "$3"; }
ended() { screen "$1" | grep -qxF "$2"; }

# inkminst_session WHO WIDTH FOLDER COMMAND: COMMAND (an inkminst, started in FOLDER)
# sets new pictures of WIDTH x 50 and a start-up action of New, and saves
# with F10; WHO names it in the messages.
minst_n=0
inkminst_session() {
    local who=$1 w=$2 folder=$3 command=$4
    minst_n=$((minst_n + 1))
    local s="m$minst_n"
    T new-session -d -s "$s" -x 80 -y 25 -c "$folder" "$command; echo \"[exit \$?]\"; exec sleep 60"
    until_ shows "$s" 5 "Default new width:" || { failed "$who: inkminst shows no screen"; screen "$s"; return; }
    T send-keys -t "$s" Home Down Down Enter Escape
    T send-keys -t "$s" -l "$w"
    T send-keys -t "$s" Enter
    until_ shows "$s" 5 "Default new width: $w" || failed "$who: width $w not taken"
    T send-keys -t "$s" Down Enter Escape
    T send-keys -t "$s" -l 50
    T send-keys -t "$s" Enter
    until_ shows "$s" 6 "Default new depth: 50" || failed "$who: depth 50 not taken"
    T send-keys -t "$s" Down Down Down Down Down Down
    shows "$s" 12 "Startup function: NEW" || T send-keys -t "$s" Enter
    until_ shows "$s" 12 "Startup function: NEW" || failed "$who: start-up action New not taken"
    T send-keys -t "$s" F10
    # The wrapper's work after the installer ends is done by "[exit 0]".
    until_ ended "$s" "[exit 0]" && ended "$s" "inkm updated." ||
        { failed "$who: F10 did not update the program"; screen "$s"; }
    T kill-session -t "$s"
}

block_at() { LC_ALL=C grep -obUaP 'INKm\x03\x00\x00\x00\x69\x00' "$1" | head -1 | cut -d: -f1; }
block_word() { # FILE OFFSET
    local at
    at=$(block_at "$1") && [ -n "$at" ] || return
    od -An -tu2 -j $((at + $2)) -N2 "$1" | tr -d ' '
}
block_text() { # FILE OFFSET COUNT
    local at
    at=$(block_at "$1") && [ -n "$at" ] || return
    tail -c +$((at + $2 + 1)) "$1" | head -c "$3"
}
# outside_block A B: how many bytes of A differ from B outside A's block.
outside_block() {
    local lo
    lo=$(block_at "$1")
    cmp -l "$1" "$2" | awk -v lo="$lo" '$1 <= lo || $1 > lo + 239 { n++ } END { print n + 0 }'
}
