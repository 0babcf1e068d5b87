#!/usr/bin/env bash
# Checks that every source of the library, the host and the tests compiles on its own: the unity
# build that the tests use compiles a few sources as one, and the precompiled headers stand before
# each, so a source that misses an include of its own builds there and fails in a plain build.
# Each source is compiled alone, for syntax only, with its command in the build (include paths,
# definitions and options) but without the precompiled header; the sources run side by side.
#
#     scripts/check-sources-alone.sh BUILD-DIR [JOBS] [--since REV]
#
# The build folder must be configured (its compile_commands.json); nothing needs to be built. As a
# build does, the check keeps what it found in the build folder (sources-alone/): a source is
# checked again only when its command, or the source or a file it includes, changed since it last
# passed. Prints each source that fails with the compiler's messages, and exits 1 if any does.
#
# With --since REV, only the sources that differ from the commit REV, or that include (directly) a
# file that does, are checked: REV is one at which every source passed. A fresh build folder (as CI
# has) costs a whole check some twenty processor-minutes, which --since spares: the test script
# takes REV from .ci/sources-alone-passed, which a developer sets after a whole check passes. A REV
# that the clone does not hold checks every source.
set -euo pipefail
build="$(cd "$1" && pwd)"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
since="${4:-}"
[ "${3:-}" = "--since" ] || since=""
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
state="$build/sources-alone"
mkdir -p "$state"
cmake -DBUILD_DIR="$build" -DSOURCE_DIR="$source_dir" -DOUTPUT="$state/commands.txt" \
    -P "$source_dir/scripts/SourcesAlone.cmake"

if [ -n "$since" ] && git -C "$source_dir" cat-file -e "$since^{commit}" 2>/dev/null; then
    changed="$(cd "$source_dir" && { git diff --name-only "$since" --; git ls-files --others --exclude-standard; } | sort -u)"
    kept=()
    while IFS= read -r line; do
        source="${line%%$'\t'*}"
        relative="${source#"$source_dir"/}"
        wanted=0
        grep -qxF -- "$relative" <<<"$changed" && wanted=1
        if [ "$wanted" -eq 0 ]; then
            # A header named by an include line, matched by the end of a changed path.
            while IFS= read -r included; do
                if grep -qE -- "(^|/)${included//./\\.}\$" <<<"$changed"; then wanted=1; break; fi
            done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$source")
        fi
        [ "$wanted" -eq 1 ] && kept+=("$line")
    done < "$state/commands.txt"
    printf '%s\n' "${kept[@]+"${kept[@]}"}" | sed '/^$/d' > "$state/commands.txt.since"
    mv "$state/commands.txt.since" "$state/commands.txt"
    echo "Sources changed since $since, or including a file that did: $(wc -l < "$state/commands.txt")"
fi

# Whether a file that the dependency file `dep` names is newer than `passed`, or is gone (find then
# says so on its error output).
changed_since() {
    local dep="$1" passed="$2"
    [ -f "$dep" ] || return 0
    # The first word names the target; the rest are the files read, "\" ending a continued line.
    local files
    files="$(tr -d '\\' < "$dep" | cut -d: -f2-)"
    # shellcheck disable=SC2086
    [ -n "$(find $files -maxdepth 0 -newer "$passed" -print -quit 2>&1)" ]
}

# Checks one "SOURCE<TAB>COMMAND" line; prints "checked", "unchanged" or "failed", with the
# compiler's messages on standard error when the source fails.
check_one() {
    local source="${1%%$'\t'*}"
    local command="${1#*$'\t'}"
    local name="${source#"$SOURCE_DIR"/}"
    name="${name//\//%}"
    local passed="$STATE/$name.passed" dep="$STATE/$name.d"
    if [ -f "$passed" ] && [ "$(cat "$passed")" = "$command" ] && ! changed_since "$dep" "$passed"; then
        echo unchanged
        return 0
    fi
    rm -f "$passed"
    local started output
    started="$(date +%s)"
    if ! output="$(bash -c "$command -MD -MF '$dep' -MT alone" 2>&1)"; then
        printf 'Does not compile alone: %s\n%s\n' "$source" "$output" >&2
        echo failed
        return 1
    fi
    # Dated from the start, so that a file changed while the compiler read it is read again next time.
    printf '%s' "$command" > "$passed"
    touch -d "@$started" "$passed"
    echo checked
}
export -f check_one changed_since
export SOURCE_DIR="$source_dir" STATE="$state"

started=$SECONDS
status=0
results="$(xargs -r -d '\n' -n 1 -P "$jobs" bash -c 'check_one "$1"' _ < "$state/commands.txt")" || status=$?
checked="$(grep -c '^checked$' <<<"$results" || true)"
unchanged="$(grep -c '^unchanged$' <<<"$results" || true)"
failed="$(grep -c '^failed$' <<<"$results" || true)"
summary="$failed failed, $checked passed, $unchanged unchanged since they last passed, $((SECONDS - started)) s on $jobs jobs"
if [ "$status" -ne 0 ]; then
    echo "Some sources compile only beside others, see above ($summary)" >&2
    exit 1
fi
echo "Every source compiles alone ($summary)"
