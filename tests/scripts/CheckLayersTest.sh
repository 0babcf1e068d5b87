#!/usr/bin/env bash
# The layer check on small source trees of its own: a tree that keeps the rules passes; an include
# up a layer (directly, through a public header, bracketed or by a relative path), a loop between
# folders of one layer, a public header that includes a private one, a host that includes a
# private header, a library file that includes one outside the library and a public header that
# cannot be placed in a folder each fail, naming the include or the header.
#
#     tests/scripts/CheckLayersTest.sh CHECK-LAYERS-SCRIPT
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# A tree whose files each include what `includes` lists ("file:included" pairs; an included name
# in angle brackets is written so, any other in double quotes).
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
        if [[ "$included" == "<"* ]]; then
            echo "#include $included" >>"$tree/$file"
        elif [ -n "$included" ]; then
            echo "#include \"$included\"" >>"$tree/$file"
        fi
    done
    # Every included header exists in the tree (one named by a relative path is listed as a file
    # of its own).
    for pair in "$@"; do
        included="${pair#*:}"
        included="${included#<}"
        included="${included%>}"
        [ -z "$included" ] || [[ "$included" == *..* ]] && continue
        if [[ "$included" == kestrium/* ]]; then
            mkdir -p "$tree/include/$(dirname "$included")"
            touch "$tree/include/$included"
        elif [ ! -e "$tree/$included" ]; then
            mkdir -p "$tree/$(dirname "$included")"
            touch "$tree/$included"
        fi
    done
}

# expect NAME STATUS PATTERN FILE:INCLUDED...; each line of PATTERN must match a line of the output.
expect() {
    local name="$1" status="$2" pattern="$3"
    shift 3
    make_tree "$work/$name" "$@"
    local output code
    output="$(bash "$check" "$work/$name" 2>&1)"
    code=$?
    local missing=0 line
    while IFS= read -r line; do
        grep -qE -- "$line" <<<"$output" || missing=1
    done <<<"$pattern"
    if [ "$code" -ne "$status" ] || [ "$missing" -ne 0 ]; then
        echo "FAILED $name: exit $code (expected $status), output:"
        echo "$output"
        failed=1
    else
        echo "ok $name"
    fi
}

expect clean 0 "Layer order: platform/files < platform < catalogue < settings" \
    "catalogue/Check.cpp:platform/Text.h" "settings/SettingsObject.cpp:catalogue/Check.h" \
    "drawing/Controls.cpp:frame/Frame.h" "cli/Main.cpp:kestrium/platform/Text.h" "platform/Text.cpp:" \
    "platform/Xml.cpp:platform/files/FileBatch.h" "platform/files/FileBatch.cpp:kestrium/platform/ComError.h" \
    "platform/ComError.cpp:"
# The storage machinery lies below the rest of the platform, which it reaches only through the
# runtime's vocabulary headers.
expect storage-upward 1 "platform/files/FileBatch.cpp includes platform/Xml.h: platform/files includes platform, a higher layer" \
    "platform/files/FileBatch.cpp:platform/Xml.h" "platform/Xml.cpp:"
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
# A public header with no source file of its own was once passed over, and with it every include
# through it: here one includes the importer's private header and the lowest layer includes it.
expect header-without-source 1 "include/kestrium/Planted.h: a public header with no source file of its own
include/kestrium/Planted.h includes import/clsImport.h: a public header includes only public headers" \
    "include/kestrium/Planted.h:import/clsImport.h" "platform/Text.cpp:kestrium/Planted.h" "import/clsImport.cpp:"
# The same for a public header that includes nothing and that nothing includes.
expect lonely-header-without-source 1 "include/kestrium/Lonely.h: a public header with no source file of its own" \
    "include/kestrium/Lonely.h:" "platform/Text.cpp:"
expect header-of-two-folders 1 "include/kestrium/Twice.h: source files of its name in several folders" \
    "catalogue/Check.cpp:kestrium/Twice.h" "platform/Twice.cpp:" "import/Twice.cpp:"
expect header-in-unknown-subfolder 1 "include/kestrium/widgets/Knob.h: a public header in include/kestrium/widgets/, which is no folder" \
    "platform/Text.cpp:kestrium/widgets/Knob.h"
expect bracketed-upward 1 "platform/Text.cpp includes import/clsImport.h: platform includes import, a higher layer" \
    "platform/Text.cpp:<import/clsImport.h>" "import/clsImport.cpp:"
expect relative-upward 1 "platform/Text.cpp includes ../import/clsImport.h: platform includes import, a higher layer" \
    "platform/Text.cpp:../import/clsImport.h" "import/clsImport.h:"
expect outside-the-library 1 "platform/Text.cpp includes tests/support/TestSupport.h: a file outside the library's folders" \
    "platform/Text.cpp:tests/support/TestSupport.h"
expect beside-the-file 0 "No include goes up a layer" \
    "platform/Text.cpp:Text.h" "platform/Text.h:"
exit "$failed"
