#!/usr/bin/env bash
# Checks the library's layering from its #include lines: no folder includes a folder of a higher
# layer, no two folders include each other (directly or round a longer loop), public headers
# include only public headers, and the host includes only public headers. Prints the layer order;
# exits 1 with every offending include when a rule is broken.
#
#     scripts/check-layers.sh [SOURCE-ROOT]
set -euo pipefail
root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
cd "$root"

# Lowest layer first. Folders on one line form one layer: they may include one another, but
# not round a loop.
layers=(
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

# A public header belongs to the folder of its lower-layer subfolder, else to the folder whose
# source file has its name; a header with no source file of its own is listed here.
declare -A headerOnly=(
    [AddMemberReturn]=settings
    [ValidValuesReturn]=catalogue
    [ListedText]=supplementary
    [TextList]=supplementary
    [MLListSection]=matlist
    [MLListLayout]=matlist
)

failures=()
folder_of() { # path relative to the root -> folder (empty when not part of the library)
    local path="$1"
    case "$path" in
    include/kestrium/*/*)
        local sub="${path#include/kestrium/}"
        echo "${sub%%/*}"
        ;;
    include/kestrium/*)
        local name
        name="$(basename "$path" .h)"
        if [ -n "${headerOnly[$name]:-}" ]; then
            echo "${headerOnly[$name]}"
            return
        fi
        local folder
        for folder in "${!rank[@]}"; do
            if [ -f "$folder/$name.cpp" ]; then
                echo "$folder"
                return
            fi
        done
        failures+=("$path: a public header with no source file of its own; list it in scripts/check-layers.sh")
        echo "?"
        ;;
    *)
        local folder="${path%%/*}"
        [ -n "${rank[$folder]:-}" ] && echo "$folder"
        ;;
    esac
}

edges=()
files=()
for folder in "${!rank[@]}"; do
    [ -d "$folder" ] && while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -name '*.h' -o -name '*.cpp')
done
while IFS= read -r f; do files+=("$f"); done < <(find include -name '*.h')

for file in "${files[@]}"; do
    from="$(folder_of "$file")"
    [ -z "$from" ] || [ "$from" = "?" ] && continue
    while IFS= read -r included; do
        if [ -f "include/$included" ]; then
            target="include/$included"
        elif [ -f "$included" ]; then
            target="$included"
        else
            continue # a system header, or one beside the file
        fi
        if [[ "$file" == include/* && "$target" != include/* ]]; then
            failures+=("$file includes $included: a public header includes only public headers")
        fi
        if [ "$from" = cli ] && [[ "$target" != include/* && "$target" != cli/* ]]; then
            failures+=("$file includes $included: the host uses only the public headers")
        fi
        to="$(folder_of "$target")"
        [ -z "$to" ] || [ "$to" = "?" ] || [ "$to" = "$from" ] && continue
        if [ "${rank[$to]}" -gt "${rank[$from]}" ]; then
            failures+=("$file includes $included: $from includes $to, a higher layer")
        fi
        # Only folders of one layer can include one another round a loop without going up.
        [ "${rank[$to]}" -eq "${rank[$from]}" ] && edges+=("$from $to")
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done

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
