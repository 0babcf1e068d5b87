#!/usr/bin/env bash
# Runs every example command line of the README, as written, against a sample application-data
# folder set up as ./run.sh leaves it, and checks that each exits with 0; then checks that every
# attribute ID the README names in backquotes (`Drawing.Controls.IsoScale`, `Supplementary.DataFiles.Add`)
# is there in one of the sample styles. ./run.sh calls it as its last check.
#
#     scripts/check-readme-examples.sh [KESTRIUM-PROGRAM]     (default: build/release/kestrium)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

program="$(cd "$(dirname "${1:-build/release/kestrium}")" && pwd)/$(basename "${1:-build/release/kestrium}")"
[ -x "$program" ] || { echo "No program at $program: run ./run.sh first" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrium-readme-XXXXXX")"
trap 'rm -rf "$work"' EXIT
make_sample_appdata "$program" "$work/sample"
# What the alias that ./run.sh prints does.
kestrium() { "$program" --appdata "$work/sample" "$@"; }

failed=0

# The example lines: those of the indented code blocks that call the program (the synopsis line,
# whose first argument is an option in brackets, is not a command).
examples=()
while IFS= read -r line; do examples+=("$line"); done < <(
    awk '/^    +kestrium / { sub(/^ +/, ""); if ($2 !~ /^\[/) print }' README.md)
if [ ${#examples[@]} -eq 0 ]; then
    echo "The README has no example command line" >&2
    exit 1
fi
echo "README examples:"
for line in "${examples[@]}"; do
    if output="$(eval "$line" 2>&1)"; then
        echo "  ok      $line"
    else
        echo "  FAILED  $line"
        sed 's/^/          | /' <<<"$output"
        failed=1
    fi
done

# The attribute IDs named in the text: a setting or part answers `get` in one of the sample styles,
# a call is listed among its part's calls.
echo "Attribute IDs in the README:"
ids=()
while IFS= read -r id; do ids+=("$id"); done < <(
    grep -oE '`(Drawing|DrawingFrame|MaterialList|WeldList|Supplementary|AlternativeTexts)(\.[A-Za-z]+(\([0-9]+\))?)+`' \
        README.md | tr -d '`' | sort -u)
for id in "${ids[@]}"; do
    found=0
    for style in Sample/Refinery/Standard Sample/Refinery/Userlist; do
        if kestrium get "$style" "$id" >/dev/null 2>&1; then
            found=1
        elif kestrium get "$style" "${id%.*}" 2>/dev/null | grep -q "^Calls: .*\b${id##*.}("; then
            found=1
        fi
        if [ "$found" -eq 1 ]; then break; fi
    done
    if [ "$found" -eq 1 ]; then
        echo "  ok      $id"
    else
        echo "  MISSING $id: neither sample style has it"
        failed=1
    fi
done

echo "${#examples[@]} example lines and ${#ids[@]} attribute IDs checked"
exit "$failed"
