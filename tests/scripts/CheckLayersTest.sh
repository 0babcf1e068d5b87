#!/usr/bin/env bash
# The layer check on small source trees of its own: a tree that keeps the rules passes; an include
# up a layer, a loop between folders of one layer, a public header that includes a private one
# and a host that includes a private header each fail, naming the include.
#
#     tests/scripts/CheckLayersTest.sh CHECK-LAYERS-SCRIPT
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# A tree whose files each include what `includes` lists ("file:included" pairs).
make_tree() {
    local tree="$1"
    shift
    rm -rf "$tree"
    mkdir -p "$tree/scripts" "$tree/include/kestrium/platform"
    local pair file included
    for pair in "$@"; do
        file="${pair%%:*}"
        included="${pair#*:}"
        mkdir -p "$tree/$(dirname "$file")"
        touch "$tree/$file"
        [ -n "$included" ] && echo "#include \"$included\"" >>"$tree/$file"
    done
    # Every included header exists in the tree.
    for pair in "$@"; do
        included="${pair#*:}"
        [ -z "$included" ] && continue
        if [[ "$included" == kestrium/* ]]; then
            mkdir -p "$tree/include/$(dirname "$included")"
            touch "$tree/include/$included"
        elif [ ! -e "$tree/$included" ]; then
            mkdir -p "$tree/$(dirname "$included")"
            touch "$tree/$included"
        fi
    done
}

# expect NAME STATUS PATTERN FILE:INCLUDED...
expect() {
    local name="$1" status="$2" pattern="$3"
    shift 3
    make_tree "$work/$name" "$@"
    local output code
    output="$(bash "$check" "$work/$name" 2>&1)"
    code=$?
    if [ "$code" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$output"; then
        echo "FAILED $name: exit $code (expected $status), output:"
        echo "$output"
        failed=1
    else
        echo "ok $name"
    fi
}

expect clean 0 "Layer order: platform < catalogue < settings" \
    "catalogue/Check.cpp:platform/Text.h" "settings/SettingsObject.cpp:catalogue/Check.h" \
    "drawing/Controls.cpp:frame/Frame.h" "cli/Main.cpp:kestrium/platform/Text.h" "platform/Text.cpp:"
expect upward 1 "platform/Text.cpp includes catalogue/Globals.h: platform includes catalogue, a higher layer" \
    "platform/Text.cpp:catalogue/Globals.h" "catalogue/Globals.cpp:"
expect upward-through-public-header 1 "settings/FileEntry.cpp includes kestrium/Style.h: settings includes repository" \
    "settings/FileEntry.cpp:kestrium/Style.h" "repository/Style.cpp:kestrium/Style.h"
expect loop 1 "round a loop: drawing frame" \
    "drawing/Controls.cpp:frame/DrawingFrame.h" "frame/DrawingFrame.cpp:drawing/Controls.h"
expect private-from-public 1 "include/kestrium/Check.h includes catalogue/ValidationIndex.h: a public header includes only public headers" \
    "include/kestrium/Check.h:catalogue/ValidationIndex.h" "catalogue/Check.cpp:kestrium/Check.h"
expect host-private 1 "cli/Info.cpp includes catalogue/Globals.h: the host uses only the public headers" \
    "cli/Info.cpp:catalogue/Globals.h"
exit "$failed"
