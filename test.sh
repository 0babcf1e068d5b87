#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer what the
# tests run (the library, the host, the test programs and the fuzz targets' replay program, which
# runs each target's kept corpus as a test; bench/run.sh builds and runs the benchmarks, fuzz/run.sh
# the fuzzers), then runs every test, so that the test summary closes the output. Each test program
# runs in a few processes rather than one per test (tests/CMakeLists.txt). KESTRIUM_JOBS sets the
# job count (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
packages+=("${test_packages[@]}")
install_missing_packages
jobs="$(build_jobs)"

echo "Sanitizer build (build/sanitize): the library, the host, the tests and the fuzz targets' replay program"
# A unity build (a few sources compiled as one) halves the build on two processors. run.sh builds
# the library and the host source by source, so a library source that compiles only beside another
# is still found; file-local names must differ across each folder's sources for this build.
# Line tables alone (-g1) are what a sanitizer's report needs, and cost half the compile of full
# debug information.
# clang compiles it with the sanitizers in about half the time g++ takes; ./run.sh builds the library
# and the host with g++, source by source, so both compilers see every library source.
cmake -S . -B build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKESTRIUM_SANITIZE=ON -DKESTRIUM_TESTS=ON -DKESTRIUM_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build build/sanitize -j "$jobs"
# The unity build hides a source that compiles only beside another: each source that changed since
# every source last compiled alone (.ci/sources-alone-passed), or that includes a file that did, is
# compiled alone, for syntax only. The tests run either way.
sources_alone=0
scripts/check-sources-alone.sh build/sanitize "$jobs" --since "$(cat .ci/sources-alone-passed)" || sources_alone=$?
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# One test more than jobs: several tests mostly wait (the real shares' servers and clients, a lock's
# timeout, a share's errors tried again), and the processors stay busy meanwhile.
ctest --test-dir build/sanitize --output-on-failure -j "$((jobs + 1))"
exit "$sources_alone"
