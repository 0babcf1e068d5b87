#!/usr/bin/env bash
# Runs every example command line of the README, as written, from a fresh folder of its own (also
# its current folder and home), and checks that each exits with 0 and prints no warning; then
# checks that every attribute ID the README names in backquotes (`Drawing.Controls.IsoScale`,
# `Supplementary.DataFiles.Add`) is there in one of the sample styles. ./run.sh calls it as its
# last check, and the tests run it on the build and on an installed copy.
#
#     scripts/check-readme-examples.sh [KESTRIUM-PROGRAM]     (default: build/release/kestrium)
#         on a sample application-data folder set up as ./run.sh leaves it, through the alias that
#         ./run.sh prints;
#     scripts/check-readme-examples.sh --installed PREFIX
#         on the sample that the README's lines for an installed copy without the project folder
#         set up (their /opt/kestrium read as PREFIX), through the alias those lines define; the
#         attribute IDs are left to the first form.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

installed=""
if [ "${1:-}" = "--installed" ]; then
    [ $# -eq 2 ] || { echo "Usage: $0 --installed PREFIX" >&2; exit 2; }
    installed="$(cd "$2" && pwd)"
    [ -x "$installed/bin/kestrium" ] || { echo "No program at $installed/bin/kestrium" >&2; exit 1; }
else
    program="$(cd "$(dirname "${1:-build/release/kestrium}")" && pwd)/$(basename "${1:-build/release/kestrium}")"
    [ -x "$program" ] || { echo "No program at $program: run ./run.sh first" >&2; exit 1; }
fi
readme="$(pwd)/README.md"

work="$(mktemp -d "${TMPDIR:-/tmp}/kestrium-readme-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# Nothing of the user's: the examples' home and current folder are the fresh folder's.
mkdir -p "$work/home" "$work/run"
export HOME="$work/home"
cd "$work/run"

failed=0

# Runs one line as written, in this shell (an alias it defines holds for the next lines); it fails
# when it exits with another status than 0 or warns.
run_line() {
    local line="$1"
    if eval "$line" >"$work/output" 2>&1 && ! grep -q '^Warning: ' "$work/output"; then
        echo "  ok      $line"
    else
        echo "  FAILED  $line"
        sed 's/^/          | /' "$work/output"
        failed=1
    fi
}

if [ -n "$installed" ]; then
    # The lines after "Without the project folder": its first indented block.
    setup=()
    while IFS= read -r line; do setup+=("${line//\/opt\/kestrium/$installed}"); done < <(
        awk '/^Without the project folder/ { found = 1 }
             found && /^    +[^ ]/ { sub(/^ +/, ""); print; inblock = 1; next }
             found && inblock { exit }' "$readme")
    if [ ${#setup[@]} -ne 3 ]; then
        echo "The README gives ${#setup[@]} lines, not three, for a sample without the project folder" >&2
        exit 1
    fi
    shopt -s expand_aliases
    echo "The README's set-up from an installed copy:"
    for line in "${setup[@]}"; do run_line "$line"; done
    [ "$failed" -eq 0 ] || exit 1
else
    make_sample_appdata "$program" "$work/sample"
    # What the alias that ./run.sh prints does.
    kestrium() { "$program" --appdata "$work/sample" "$@"; }
fi

# The example lines: those of the indented code blocks that call the program (the synopsis line,
# whose first argument is an option in brackets, is not a command).
examples=()
while IFS= read -r line; do examples+=("$line"); done < <(
    awk '/^    +kestrium / { sub(/^ +/, ""); if ($2 !~ /^\[/) print }' "$readme")
if [ ${#examples[@]} -eq 0 ]; then
    echo "The README has no example command line" >&2
    exit 1
fi
echo "README examples:"
for line in "${examples[@]}"; do run_line "$line"; done

if [ -n "$installed" ]; then
    echo "${#examples[@]} example lines checked"
    exit "$failed"
fi

# The attribute IDs named in the text: a setting or part answers `get` in one of the sample styles,
# a call is listed among its part's calls.
echo "Attribute IDs in the README:"
ids=()
while IFS= read -r id; do ids+=("$id"); done < <(
    grep -oE '`(Drawing|DrawingFrame|MaterialList|WeldList|Supplementary|AlternativeTexts)(\.[A-Za-z]+(\([0-9]+\))?)+`' \
        "$readme" | tr -d '`' | sort -u)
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
