#!/usr/bin/env bash
# The program's libraries form layers: each uses only the ones below it.
#   check_layers.sh SOURCE_DIR LINKS_FILE LAYER...
# LAYER... is the order of the top CMakeLists.txt, lowest first; LINKS_FILE
# has a line "FOLDER: LIBRARY..." per folder with the static libraries the
# folder defines and, after "->", what its library links. Fails, naming the
# pair, when a folder does not hold exactly its one library inkm_FOLDER, when
# a library links one at or above its own layer, or when a source file
# includes a header from a folder above its own.
set -u
src=$1 links=$2
shift 2
layers=("$@")
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
fail=0

while IFS= read -r line; do
    folder=${line%%:*}
    rest=${line#*: }
    defined=${rest%%->*}
    linked=${rest#*->}
    read -r -a defs <<<"$defined"
    if [ "${#defs[@]}" -ne 1 ] || [ "${defs[0]}" != "inkm_$folder" ]; then
        echo "FAIL: $folder/ defines ${defs[*]:-no library}, not just inkm_$folder"
        fail=1
    fi
    for lib in $linked; do
        [[ $lib == inkm_* ]] || continue
        to=${lib#inkm_}
        [ -n "${rank[$to]+x}" ] || continue
        if [ "${rank[$to]}" -ge "${rank[$folder]}" ]; then
            echo "FAIL: inkm_$folder links $lib, which is not below it"
            fail=1
        fi
    done
done <"$links"

for folder in "${layers[@]}"; do
    while IFS= read -r hit; do
        file=${hit%%:*}
        to=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"${hit#*:}")
        [ -n "${rank[$to]+x}" ] || continue
        if [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
            echo "FAIL: ${file#"$src"/} includes \"$to/...\", which is above $folder/"
            fail=1
        fi
    done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include "[a-z_]+/' "$src/$folder" --include='*.h' --include='*.cpp')
done

[ $fail = 0 ] && echo "layers: ${layers[*]} (each uses only those before it)"
exit $fail
