#!/usr/bin/env bash
# The configuration block is in the program file as the installer will find
# it: section inkm_config, exactly the 239 shipped bytes.
#   config_block_file_test.sh INKM
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
objcopy --dump-section "inkm_config=$work/got" "$1" "$work/copy" || { echo "FAIL: no section inkm_config"; exit 1; }

# The block written out from its layout, word by word (little-endian).
w() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }
z() { head -c "$1" /dev/zero; }
{
    printf 'INKm'
    for v in 3 0 105 9 1 5 0 8 16 6 12 640 480 0 0 0 0 12 0 0 2 386; do w "$v"; done
    printf 'PCX\0PCX\0PTN\0BRS\0'
    printf 'ABCDEFGHIJ'; z 17     # drive map, 27 bytes
    z 81                          # resource directory: empty
    z 67                          # reserved
} >"$work/want"
[ "$(stat -c %s "$work/want")" = 239 ] || { echo "FAIL: test's own block is not 239 bytes"; exit 1; }
if ! cmp "$work/got" "$work/want"; then
    echo "FAIL: stored block differs"; od -An -tx1 "$work/got" | head -5; exit 1
fi
# The installer finds it through the section's file offset.
off=$(objdump -h "$1" | awk '$2 == "inkm_config" { print $6 }')
[ -n "$off" ] || { echo "FAIL: no file offset"; exit 1; }
cmp <(tail -c +$((0x$off + 1)) "$1" | head -c 239) "$work/want" || { echo "FAIL: bytes at the file offset differ"; exit 1; }
echo "configuration block at file offset 0x$off: all 239 bytes as shipped"
