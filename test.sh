#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs the tests.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DKESTRIUM_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j "$(build_jobs)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize --output-on-failure -j "$(build_jobs)"
