#!/usr/bin/env bash
# Builds the readers' fuzz targets with clang and libFuzzer (AddressSanitizer and UBSan on) and runs
# each for a while: fuzz/run.sh [SECONDS-PER-TARGET] (default 60). Inputs that make a target fail
# are written to fuzz/findings/; once the fault is fixed, copy each into fuzz/corpus/<target>/, so
# that ./test.sh replays it from then on. Not part of ./test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
packages+=("${clang_packages[@]}")
install_missing_packages

seconds="${1:-60}"
build=build/fuzz
# Optimised a little: the importer's targets run the whole import for each input.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DKESTRIUM_SANITIZE=ON -DKESTRIUM_FUZZ=ON -DKESTRIUM_TESTS=OFF -DKESTRIUM_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" --target fuzz-all

mkdir -p fuzz/findings
status=0
for program in "$build"/fuzz-*; do
    target="${program##*/fuzz-}"
    [ -x "$program" ] && [ -d "fuzz/corpus/$target" ] || continue
    work="$build/corpus-$target"
    mkdir -p "$work"
    echo "== $target ($seconds s)"
    "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="fuzz/findings/$target-" \
        "$work" "fuzz/corpus/$target" || status=1
done
exit $status
