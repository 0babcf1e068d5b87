#!/usr/bin/env bash
# Installs what is missing, builds everything once with AddressSanitizer and UndefinedBehaviorSanitizer
# (the library, the host, the tests, and the benchmarks and fuzz targets, which are compiled here
# but not run: bench/run.sh and fuzz/run.sh run them), then runs every test, so that the test
# summary closes the output. KESTRIUM_JOBS sets the job count (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
packages+=("${test_packages[@]}" "${bench_packages[@]}")
install_missing_packages
jobs="$(build_jobs)"

echo "Sanitizer build (build/sanitize): the library, the host, the tests, the benchmarks and the fuzz targets"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRIUM_SANITIZE=ON -DKESTRIUM_TESTS=ON \
    -DKESTRIUM_BENCHMARKS=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
