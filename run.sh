#!/usr/bin/env bash
# Builds Inkwellington if needed and runs the paint program in a window:
#   ./run.sh [picture-file] [/switch ...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DINKM_TESTS=OFF >/dev/null
cmake --build "$here/build" -- -j"$(nproc)" >/dev/null
# The program finds INKM.RES in its resource directory (empty: the current
# directory), so run it from the runnable set; a relative picture path is
# made absolute first so it still means what the user typed.
args=()
for a in "$@"; do
    if [[ "$a" != /* && -e "$a" ]]; then a="$(cd "$(dirname "$a")" && pwd)/$(basename "$a")"; fi
    args+=("$a")
done
cd "$here/build/dist"
exec ./inkm "${args[@]}"
