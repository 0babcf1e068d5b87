#!/usr/bin/env bash
# Checks the library's layering from its #include lines (quoted or bracketed, found where the
# compiler would find them): no folder includes a folder of a higher layer, no two folders include
# each other (directly or round a longer loop), public headers include only public headers, and
# the host includes only public headers. A public header that cannot be placed in a folder fails
# the check rather than being passed over. Prints the layer order; exits 1 with every offending
# include when a rule is broken.
#
#     scripts/check-layers.sh [SOURCE-ROOT]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# Lowest layer first. Folders on one line form one layer: they may include one another, but
# not round a loop.
layers=(
    "platform/files"
    "platform"
    "catalogue"
    "settings"
    "drawing frame matlist weldlist supplementary"
    "repository"
    "import"
    "cli"
)
declare -A rank
for i in "${!layers[@]}"; do
    for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

# The runtime's own vocabulary, which every layer speaks, the storage machinery below the rest of
# the platform included: its error type, text and path words and the environment's settings. Their
# headers declare, and their sources define, nothing that reaches back into a layer above.
declare -A vocabulary=([ComError]=1 [Text]=1 [FileSystem]=1 [Environment]=1 [Export]=1 [Deadline]=1)

# A public header belongs to the folder of its lower-layer subfolder, else to the folder whose
# source file has its name; a header with no source file of its own is listed here.
declare -A headerOnly=(
    [Export]=platform
    [StartupSummary]=import
    [AddMemberReturn]=settings
    [ValidValuesReturn]=catalogue
    [ListedText]=supplementary
    [TextList]=supplementary
    [MLListSection]=matlist
    [MLListLayout]=matlist
)

failures=()
for name in "${!headerOnly[@]}"; do
    [ -n "${rank[${headerOnly[$name]}]:-}" ] ||
        failures+=("scripts/check-layers.sh lists $name.h under ${headerOnly[$name]}, which is no folder of the library")
done

# Sets `folder` to the folder a path belongs to: "" for a file outside the library, "?" for a
# public header that cannot be placed (recorded as a failure). It sets a variable rather than
# printing, so that the failure it records is not lost in a subshell.
folder=""
folder_of() {
    local path="$1"
    folder=""
    case "$path" in
    include/kestrium/*/*)
        local sub="${path#include/kestrium/}"
        sub="${sub%%/*}"
        if [ -n "${rank[$sub]:-}" ]; then
            folder="$sub"
        else
            failures+=("$path: a public header in include/kestrium/$sub/, which is no folder of the library")
            folder="?"
        fi
        ;;
    include/kestrium/*)
        local name candidate
        name="${path##*/}"
        name="${name%.h}"
        if [ -n "${headerOnly[$name]:-}" ]; then
            folder="${headerOnly[$name]}"
            [ -n "${rank[$folder]:-}" ] || folder="?"  # a slip in the list, said above
            return 0
        fi
        local found=()
        for candidate in "${!rank[@]}"; do
            [ -f "$candidate/$name.cpp" ] && found+=("$candidate")
        done
        if [ ${#found[@]} -eq 1 ]; then
            folder="${found[0]}"
        elif [ ${#found[@]} -eq 0 ]; then
            failures+=("$path: a public header with no source file of its own; list it in scripts/check-layers.sh")
            folder="?"
        else
            failures+=("$path: source files of its name in several folders (${found[*]}); list it in scripts/check-layers.sh")
            folder="?"
        fi
        ;;
    include/*)
        failures+=("$path: a public header outside include/kestrium/")
        folder="?"
        ;;
    platform/files/*) folder="platform/files" ;;
    *)
        local first="${path%%/*}"
        [ -n "${rank[$first]:-}" ] && folder="$first"
        ;;
    esac
    return 0
}

# A path with its "." and ".." parts resolved, relative to the root; "" when it leaves the root.
normalized=""
normalize() {
    local part parts=()
    local IFS=/
    for part in $1; do
        case "$part" in
        "" | .) ;;
        ..)
            if [ ${#parts[@]} -eq 0 ]; then
                normalized=""
                return 0
            fi
            unset 'parts[${#parts[@]}-1]'
            ;;
        *) parts+=("$part") ;;
        esac
    done
    normalized="${parts[*]}"
    return 0
}

edges=()
files=()
sources=(-name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.inl' -o -name '*.ipp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx')
for f in "${!rank[@]}"; do
    # A folder lying inside another (platform/files in platform) is listed once, as its own.
    pruned=()
    [ "$f" = platform ] && pruned=(-path platform/files -prune -o)
    [ -d "$f" ] && while IFS= read -r file; do files+=("$file"); done < <(find "$f" "${pruned[@]}" -type f \( "${sources[@]}" \) -print)
done
[ -d include ] && while IFS= read -r file; do files+=("$file"); done < <(find include -type f \( "${sources[@]}" \))

# Every file is placed, so that a public header that cannot be placed fails the check also when
# it includes nothing.
for file in "${files[@]}"; do folder_of "$file"; done

# Every include of every file, read in one pass: "FILE<tab>FORM<tab>NAME", FORM q for a quoted
# name, b for a bracketed one.
includes=""
if [ ${#files[@]} -gt 0 ]; then
    includes="$(awk '
        match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"/) {
            name = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", name); sub(/"$/, "", name)
            print FILENAME "\tq\t" name; next
        }
        match($0, /^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*>/) {
            name = substr($0, RSTART, RLENGTH); sub(/^[^<]*</, "", name); sub(/>$/, "", name)
            print FILENAME "\tb\t" name
        }' "${files[@]}")"
fi

# The loop runs in this shell and forks nothing, so that the check stays quick however many
# includes there are.
while IFS=$'\t' read -r file form included; do
    [ -n "$file" ] || continue
    folder_of "$file"
    from="$folder"
    [ -z "$from" ] && continue
    # Quoted names are looked for beside the file first, then (as bracketed ones are) in include/
    # and at the root, the compiler's order; anything found nowhere is a system header.
    target=""
    if [ "$form" = q ]; then
        normalize "${file%/*}/$included"
        [ -n "$normalized" ] && [ -f "$normalized" ] && target="$normalized"
    fi
    if [ -z "$target" ]; then
        normalize "include/$included"
        if [ -n "$normalized" ] && [ -f "$normalized" ]; then
            target="$normalized"
        else
            normalize "$included"
            [ -n "$normalized" ] && [ -f "$normalized" ] && target="$normalized"
        fi
    fi
    [ -z "$target" ] && continue
    if [[ "$file" == include/* && "$target" != include/* ]]; then
        failures+=("$file includes $included: a public header includes only public headers")
    fi
    if [ "$from" = cli ] && [[ "$target" != include/* && "$target" != cli/* ]]; then
        failures+=("$file includes $included: the host uses only the public headers")
    fi
    folder_of "$target"
    to="$folder"
    vocabularyName="${target##*/}"
    vocabularyName="${vocabularyName%.h}"
    [[ "$target" == include/* && -n "${vocabulary[$vocabularyName]:-}" ]] && continue
    if [ -z "$to" ] && [[ "$target" != include/* ]]; then
        failures+=("$file includes $included: a file outside the library's folders")
        continue
    fi
    [ "$from" = "?" ] || [ "$to" = "?" ] || [ "$to" = "$from" ] && continue
    if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
        failures+=("$file includes $included: $from includes $to, a higher layer")
    fi
    # Only folders of one layer can include one another round a loop without going up.
    if [ "${rank[$to]}" -eq "${rank[$from]}" ]; then edges+=("$from $to"); fi
done <<<"$includes"

# A loop between folders of one layer (tsort names the folders on it).
if [ ${#edges[@]} -gt 0 ]; then
    loop="$(printf '%s\n' "${edges[@]}" | sort -u | tsort 2>&1 >/dev/null | grep -v 'input contains a loop' | sed 's/^tsort: //' | sort -u | tr '\n' ' ' || true)"
    [ -n "$loop" ] && failures+=("folders of one layer include one another round a loop: $loop")
fi

order=""
for layer in "${layers[@]}"; do
    [ -n "$order" ] && order+=" < "
    if [[ "$layer" == *" "* ]]; then order+="{${layer// /, }}"; else order+="$layer"; fi
done
echo "Layer order: $order"
if [ ${#failures[@]} -gt 0 ]; then
    printf '%s\n' "${failures[@]}" | sort -u
    exit 1
fi
echo "No include goes up a layer or round a loop between folders."
