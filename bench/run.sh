#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each benchmark program briefly, then prints the figures
# each one reports against its goal, with the machine's load (uptime) at the start and the end of
# the runs. A figure is a counter NAME with a counter NAME_goal beside it, the highest value it may
# take (bench/BenchSupport.h, reportAgainstGoal); most are ratios, a measurement against a baseline
# taken in the same run, which a busy machine skews far less than a time. Not part of ./test.sh.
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
echo "Figures against their goals:"
files=()
for name in "${ran[@]}"; do files+=("$output/$name.txt"); done
# Console lines: NAME TIME UNIT CPU UNIT ITERATIONS counter=value ..., the values written with an
# SI prefix (500m is 0.5, 1.5k is 1500).
[ ${#files[@]} -eq 0 ] || awk '
    function number(text,    prefix, scale) {
        prefix = substr(text, length(text))
        scale = 1
        if (prefix == "k") scale = 1e3
        else if (prefix == "M") scale = 1e6
        else if (prefix == "G") scale = 1e9
        else if (prefix == "m") scale = 1e-3
        else if (prefix == "u") scale = 1e-6
        else if (prefix == "n") scale = 1e-9
        return (text + 0) * scale
    }
    FNR == 1 { program = FILENAME; sub(/.*\//, "", program); sub(/\.txt$/, "", program) }
    NF > 5 && /=/ {
        split("", value)
        for (i = 2; i <= NF; i++)
            if (split($i, pair, "=") == 2) value[pair[1]] = pair[2]
        shown = ""
        for (i = 2; i <= NF; i++) {
            if (split($i, pair, "=") != 2 || pair[1] ~ /_goal$/ || !((pair[1] "_goal") in value)) continue
            goal = value[pair[1] "_goal"]
            met = number(pair[2]) <= number(goal)
            figures++
            if (!met) missed++
            shown = shown sprintf("  %s=%s (goal: at most %s, %s)", pair[1], pair[2], goal, met ? "met" : "NOT MET")
        }
        if (shown != "") printf "  %-24s %-48s%s\n", program, $1, shown
    }
    END { printf "%d of %d figures within their goals\n", figures - missed, figures }' "${files[@]}"
echo "${#ran[@]} of ${#programs[@]} benchmark programs ran to their end"
exit "$status"
