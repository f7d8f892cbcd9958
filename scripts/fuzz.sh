#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one of them.
#
#   scripts/fuzz.sh TARGET SECONDS        e.g.  scripts/fuzz.sh container 600
#
# TARGET names the harness <folder>/fuzz/TARGET_fuzz.cpp (CMake target
# TARGET_fuzz, built with INKM_FUZZ=ON into build-fuzz/); its corpus is
# <folder>/fuzz/corpus/. Inputs found during the run collect in
# build-fuzz/TARGET/new/; afterwards the committed corpus and those are
# minimised together with -merge=1 (edge coverage) and the result replaces the corpus, except
# the hand-made seed-* files, which always stay. Crashes are left in
# build-fuzz/TARGET/artifacts/ and make the script fail without merging.
set -euo pipefail

usage() { echo "usage: $0 TARGET SECONDS" >&2; exit 2; }
[ $# -eq 2 ] || usage
target=$1
seconds=$2
[[ $seconds =~ ^[0-9]+$ ]] || usage

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

src=$(cd "$root" && find . -path './build*' -prune -o -path "*/fuzz/${target}_fuzz.cpp" -print | head -n 1)
if [ -z "$src" ]; then
    echo "$0: no harness */fuzz/${target}_fuzz.cpp" >&2
    exit 2
fi
corpus="$root/$(dirname "${src#./}")/corpus"
mkdir -p "$corpus"

if [ ! -f "$build/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DINKM_FUZZ=ON -DINKM_TESTS=OFF -DINKM_SANITIZE=ON \
        -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
        -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
fi
cmake --build "$build" --target "${target}_fuzz"
bin=$(find "$build" -name "${target}_fuzz" -type f -perm -u+x | head -n 1)

work="$build/$target"
mkdir -p "$work/new" "$work/artifacts"
echo "fuzzing $target for ${seconds}s with corpus ${corpus#"$root"/}"
set +e
"$bin" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/new" "$corpus" 2>&1 | tee "$work/fuzz.log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    echo "$0: $target failed (status $status); inputs in ${work#"$root"/}/artifacts/:" >&2
    ls "$work/artifacts" >&2
    exit 1
fi

rm -rf "$work/merged"
mkdir "$work/merged"
# Edges only, not hit counts: that keeps the committed corpus to a few dozen
# files while every covered edge stays covered.
"$bin" -merge=1 -use_counters=0 "$work/merged" "$corpus" "$work/new" >"$work/merge.log" 2>&1 || {
    echo "$0: merge failed, see ${work#"$root"/}/merge.log" >&2
    exit 1
}
seeds=$(find "$corpus" -maxdepth 1 -type f -name 'seed-*' -exec sha1sum {} + | cut -d' ' -f1)
find "$corpus" -maxdepth 1 -type f ! -name 'seed-*' -delete
for f in "$work/merged"/*; do
    [ -f "$f" ] || continue
    sum=$(sha1sum "$f" | cut -d' ' -f1)
    grep -qx "$sum" <<<"$seeds" || cp "$f" "$corpus/$sum"
done
n=$(find "$corpus" -maxdepth 1 -type f | wc -l)
echo "corpus ${corpus#"$root"/}: $n files"
[ "$n" -le 60 ] || echo "$0: the corpus has grown past ~50 files; consider pruning it" >&2
