#!/usr/bin/env bash
# Runs one scenario script against the built program through the script host.
#   run_scenario.sh INKM DIST_DIR MKRES SCENARIO
#
# A scenario is a script of the script host; lines beginning "#:" set it up
# and "#?" check the outcome (shell, run in the scenario's work directory
# after the program has ended):
#   #: env NAME=VALUE        an environment variable for the program
#   #: resources none        no INKM.RES in the program's directory
#   #: resources MANIFEST    INKM.RES built by mkres from fixtures/MANIFEST
#   #: args ARG...           command-line arguments
#   #: sh COMMAND            run in the work directory before the program
#                            (to make the files a scenario opens)
#   #? exit N                the exit status must be N
#   #? stdout TEXT           a line of the program's output must be TEXT
#   #? log TEXT              a line of the log must be TEXT
#   #? rows FILE FIRST LAST PATTERN
#                            rows FIRST..LAST of snapshot FILE repeat PATTERN
#                            ('#' black, '.' white), decoded by netpbm
#   #? sh COMMAND            any shell check
set -uo pipefail
inkm=$1 dist=$2 mkres=$3 scenario=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
failed() { echo "FAIL: $*"; fail=1; }

envs=() args=() resources=default setup=()
while IFS= read -r line; do
    case "$line" in
        "#: env "*) envs+=("${line#\#: env }") ;;
        "#: args "*) read -r -a a <<<"${line#\#: args }"; args+=("${a[@]}") ;;
        "#: resources "*) resources=${line#\#: resources } ;;
        "#: sh "*) setup+=("${line#\#: sh }") ;;
    esac
done <"$scenario"

case "$resources" in
    default) cp "$dist/INKM.RES" "$work/INKM.RES" ;;
    none) ;;
    *) "$mkres" build "$here/fixtures/$resources" "$work/INKM.RES" || { echo "FAIL: fixture $resources"; exit 1; } ;;
esac

cd "$work"
for cmd in "${setup[@]}"; do bash -c "$cmd" || { echo "FAIL: setup: $cmd"; exit 1; }; done
env INKM_HOST="script:$scenario" INKM_LOG="$work/log" "${envs[@]}" "$inkm" "${args[@]}" \
    >"$work/stdout" 2>"$work/stderr"
status=$?

# Snapshot rows as lines of '#' and '.', through netpbm's decoder.
snap_rows() {
    pnmtoplainpnm "$1" | tail -n +3 | tr -d ' \n' | fold -w "$(pamfile "$1" | awk '{print $4}')" |
        tr '01' '.#'
}
check_rows() {
    local file=$1 first=$2 last=$3 pattern=$4
    [ -f "$file" ] || { failed "no snapshot $file"; return; }
    local width want
    width=$(pamfile "$file" | awk '{print $4}')
    want=$(printf "%${width}s" "" | sed "s/ /$pattern/g" | cut -c1-"$width")
    snap_rows "$file" | sed -n "$((first + 1)),$((last + 1))p" | grep -vxF "$want" >/dev/null &&
        failed "rows $first-$last of $file are not $pattern"
}

while IFS= read -r line; do
    case "$line" in
        "#? exit "*) [ "$status" = "${line#\#? exit }" ] || failed "exit status $status, expected ${line#\#? exit }" ;;
        "#? stdout "*) grep -qxF -- "${line#\#? stdout }" stdout || failed "stdout lacks: ${line#\#? stdout }" ;;
        "#? log "*) grep -qxF -- "${line#\#? log }" log 2>/dev/null || failed "log lacks: ${line#\#? log }" ;;
        "#? rows "*) read -r f a b p <<<"${line#\#? rows }"; check_rows "$f" "$a" "$b" "$p" ;;
        "#? sh "*) bash -c "${line#\#? sh }" || failed "${line#\#? sh }" ;;
    esac
done <"$scenario"

# A sanitizer's report fails the scenario whatever the exit status (ASan's
# own status, 1, is one a scenario may expect).
grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' stderr && failed "a sanitizer reported"

if [ $fail != 0 ]; then
    echo "--- stdout"; cat stdout; echo "--- stderr"; cat stderr; echo "--- log"; cat log 2>/dev/null
    exit 1
fi
echo "scenario $(basename "$scenario"): passed"
