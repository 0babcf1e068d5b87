#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each benchmark program briefly, then prints the ratios
# each one reports (its counters named ratio_... or ..._vs_...: a measurement against a baseline
# taken in the same run, which a busy machine skews far less than a time), with the machine's load
# (uptime) at the start and the end of the runs. Not part of ./test.sh.
#
#     bench/run.sh [MIN-SECONDS-PER-BENCHMARK]     (default 0.05; KESTRIUM_JOBS sets the build's jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
packages+=("${bench_packages[@]}")
install_missing_packages
jobs="$(build_jobs)"
min_time="${1:-0.05}"

configure_release_check
cmake --build "$release_check_dir" -j "$jobs"

output="$release_check_dir/benchmark-output"
mkdir -p "$output"
status=0
# The programs of the benchmarks in bench/ only: a build folder may still hold one whose source
# has gone.
programs=()
for source in bench/*.cpp; do
    program="$release_check_dir/bench-$(basename "$source" .cpp)"
    if [[ -f "$program" && -x "$program" ]]; then
        programs+=("$program")
    else
        echo "No program $program was built for $source" >&2
        status=1
    fi
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "No benchmark program was built in $release_check_dir" >&2
    exit 1
fi
# The machine's load when the runs start and end: ratios taken on a busy machine scatter more.
load_before="$(uptime)"
ran=()
for program in "${programs[@]}"; do
    name="$(basename "$program")"
    echo "== $name"
    if "$program" --benchmark_min_time="$min_time" --benchmark_color=false | tee "$output/$name.txt"; then
        ran+=("$name")
    else
        echo "$name did not run to its end" >&2
        status=1
    fi
done

load_after="$(uptime)"

echo
echo "Load at the start: $load_before"
echo "Load at the end:   $load_after"
echo "Ratios:"
for name in "${ran[@]}"; do
    # Console lines: NAME TIME UNIT CPU UNIT ITERATIONS counter=value ...
    awk -v program="$name" '
        NF > 5 && $0 ~ /=/ {
            shown = ""
            for (i = 2; i <= NF; i++)
                if ($i ~ /^[A-Za-z_0-9]*(ratio|vs_)[A-Za-z_0-9]*=/) shown = shown "  " $i
            if (shown != "") printf "  %-28s %-52s%s\n", program, $1, shown
        }' "$output/$name.txt"
done
echo "${#ran[@]} of ${#programs[@]} benchmark programs ran to their end"
exit "$status"
