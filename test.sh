#!/usr/bin/env bash
# Installs what is missing, checks that the benchmarks and the fuzz targets compile in Release (they
# are not run here: bench/run.sh and fuzz/run.sh run them), then builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test, so that the test summary closes the output.
# KESTRIUM_JOBS sets the job count (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
packages+=("${test_packages[@]}" "${bench_packages[@]}")
install_missing_packages
jobs="$(build_jobs)"

echo "Release check: the benchmarks and fuzz targets compile"
configure_release_check
cmake --build "$release_check_dir" -j "$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRIUM_SANITIZE=ON -DKESTRIUM_TESTS=ON \
    -DKESTRIUM_BENCHMARKS=OFF >/dev/null
cmake --build build/sanitize -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
