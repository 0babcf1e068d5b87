#!/usr/bin/env bash
# Installs what the main job needs, builds the program in Release (build/release/kestrium), runs the
# main job on the sample data in data/ and checks that the README's examples run; then leaves a
# fresh sample application-data folder and prints the line that makes `kestrium` use it.
# KESTRIUM_JOBS sets the build's job count (default: every processor).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages
jobs="$(build_jobs)"

# The build shows its progress: a first build takes minutes.
echo "Building the program in Release (build/release)"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTRIUM_TESTS=OFF -DKESTRIUM_BENCHMARKS=OFF \
    -DKESTRIUM_FUZZ_TARGETS=OFF >/dev/null
cmake --build build/release -j "$jobs"

# A scratch application-data folder, so the sample never touches the user's own directory list.
scratch="build/release/scratch"
rm -rf "$scratch"
mkdir -p "$scratch"
kestrium=(build/release/kestrium --appdata "$scratch")

"${kestrium[@]}" info

# What the catalogue says about a setting, and one value checked against it.
"${kestrium[@]}" check Drawing.Controls.OutputFormat
"${kestrium[@]}" validate Drawing.Controls.OutputFormat DXF
"${kestrium[@]}" switch 71

# The sample isometric directory, copied into the scratch folder so that the commands may change
# it freely; its second project has no data file yet and is set up from its AppList.xml.
sample="$(pwd)/$scratch/isodir"
cp -r build/release/Data/isodir "$sample"
"${kestrium[@]}" dirs add Sample "$sample"
"${kestrium[@]}" dirs
"${kestrium[@]}" projects Sample

# The sample project's styles, its style shown in full, and saved again (a save that changes no
# setting writes the same settings back).
"${kestrium[@]}" styles Sample/Refinery
"${kestrium[@]}" style Sample/Refinery/Standard
"${kestrium[@]}" save Sample/Refinery/Standard

# Exporting the sample style. Nothing is pending after the save, so the first run says so. A
# changed setting (set validates, stores and saves it) makes an export pending: the export writes
# the generator files into the style folder, lists them, and records in the style file that it is
# done; the option-switch file carries the new output format (switch 71: 2 for DGN), and reading
# the style again finds the setting kept and nothing left to export. The generator writes its
# messages, reports and drawings into the style's output folders, which git cannot keep empty, so
# the scratch copy gets them here.
style_folder="$sample/Refinery/Standard"
mkdir -p "$style_folder/Messages" "$style_folder/Reports" "$style_folder/Drawings"
"${kestrium[@]}" export Sample/Refinery/Standard
"${kestrium[@]}" set Sample/Refinery/Standard Drawing.Controls.OutputFormat DGN
"${kestrium[@]}" export Sample/Refinery/Standard
grep -a '^71 ' "$style_folder/Standard.opl" | tr -d '\r'
"${kestrium[@]}" get Sample/Refinery/Standard Drawing.Controls.OutputFormat
# The supplementary files of the export: the title block and the special instruments written from
# the style's title texts and instrument SKEYs, the switches of the centre of gravity, equipment
# trim, repeat file and bending report (84 to 88), and a title text reached by its position.
echo "Title block and special instruments:"
tr -d '\r' < "$style_folder/Standard.tib"
tr -d '\r' < "$style_folder/Standard.sin"
grep -a -E '^8[4-8] ' "$style_folder/Standard.opl" | tr -d '\r'
"${kestrium[@]}" get Sample/Refinery/Standard 'Supplementary.TitleTexts(1).TText'

# The drawing format, dimensions and content. The sample's part-number and weld enclosures fill
# the digits of switch 73 (spaces 9 in digits 1-2, a round enclosure in digit 5, weld spaces 9 in
# digits 6-7), and the support format sits beside the support rule in switch 40. A round bend
# changes the format's lines of the drawing definition: the bend line gets its radius.
grep -a -e '^40 ' -e '^73 ' "$style_folder/Standard.opl" | tr -d '\r'
"${kestrium[@]}" get Sample/Refinery/Standard Drawing.Format.BendRepresentation
"${kestrium[@]}" set Sample/Refinery/Standard Drawing.Format.BendRepresentation ROUND
"${kestrium[@]}" export Sample/Refinery/Standard
head -n 8 "$style_folder/Standard.ddf" | tr -d '\r'

# The style's data files as a collection, and one of its members by position.
"${kestrium[@]}" get Sample/Refinery/Standard Supplementary.DataFiles
"${kestrium[@]}" get Sample/Refinery/Standard "Supplementary.DataFiles(1).FileType"
"${kestrium[@]}" export Sample/Refinery/Standard

# The material list: its variable layout (at the same time the collection of its columns) gains a
# weight column through the host, checked against the catalogue's attribute domain; the export
# writes the material-list definition with the headings, the columns in start order, the
# transfers and the summary file's section, and the file list names the summary file.
"${kestrium[@]}" get Sample/Refinery/Standard MaterialList.VariableLayout
"${kestrium[@]}" call Sample/Refinery/Standard MaterialList.VariableLayout.Add WEIGHT 58 8 Right
"${kestrium[@]}" get Sample/Refinery/Standard "MaterialList.Transfers(2).NewGroup"
"${kestrium[@]}" get Sample/Refinery/Standard MaterialList.SummaryFile.Path
"${kestrium[@]}" export Sample/Refinery/Standard
echo "Standard.mld:"
tr -d '\r' < "$style_folder/Standard.mld" | sed 's/^/  | /'

# The second sample style lists its material in columns placed on the drawing: a user-defined list in
# two sections with a spool table and a remarks box, beside a cut-list table and its cut pipe report
# (the Standard style keeps its variable list and the fixed cut list). The host adds a column by name;
# the export writes the list's controls, sections and data items (STYLE4, with the spool table), the
# cut-list table and the report's section, and the file list names the report. A few lines of each:
userlist_folder="$sample/Refinery/Userlist"
mkdir -p "$userlist_folder/Messages" "$userlist_folder/Reports" "$userlist_folder/Drawings"
"${kestrium[@]}" call Sample/Refinery/Userlist MaterialList.UserDefined.Add WEIGHT 124 8
"${kestrium[@]}" get Sample/Refinery/Userlist MaterialList.CutList.UserDefined.StartX
"${kestrium[@]}" export Sample/Refinery/Userlist
echo "Userlist.mld:"
tr -d '\r' < "$userlist_folder/Userlist.mld" |
  grep -a -A2 -e '^STYLE4-CONTROLS$' -e '^FABRICATION-DOWN$' -e '^STYLE4-DATA-ITEMS$' -e '^CUT-LIST-CONTROLS$' \
    -e '^CUT-LIST-DATA-ITEMS$' -e '^CUT-PIPE-REPORT-DATA-ITEMS$' | sed 's/^/  | /'
grep -a '^CUT-PIPE-REPORT' "$userlist_folder/vortan.fls" | tr -d '\r'

# The weld section of the welding definition and the drawing's sections of the drawing definition.
echo
echo "Standard.wdf:"
tr -d '\r' < "$style_folder/Standard.wdf"
echo "Standard.ddf:"
tr -d '\r' < "$style_folder/Standard.ddf"

# The weld list: its variable layout draws the weld box, and its summary file (switched on in the
# style's report files) writes its columns and is named in the file list; its switches sit in 44
# and 45. With the cut list told to use the project's weld-gap data, the welding definition ends
# with the weld gaps.
"${kestrium[@]}" get Sample/Refinery/Standard WeldList.VariableLayout.HeaderLines
"${kestrium[@]}" get Sample/Refinery/Standard "WeldList.SummaryFile(3).AttributeName"
"${kestrium[@]}" set Sample/Refinery/Standard MaterialList.CutList.UseWeldGapData True
"${kestrium[@]}" export Sample/Refinery/Standard
grep -a -e '^44 ' -e '^45 ' "$style_folder/Standard.opl" | tr -d '\r'
grep -a '^WELD-SUMMARY' "$style_folder/vortan.fls" | tr -d '\r'
echo "Standard.wdf, weld box and weld gaps:"
tr -d '\r' < "$style_folder/Standard.wdf" | grep -A3 -e '^WELD-BOX-DATA-ITEMS' -e '^WELD-GAPS' | sed 's/^/  | /'

# A layer added, changed and removed through call and set: each change is saved and makes the
# next export write the drawing definition again with the new layer list.
"${kestrium[@]}" call Sample/Refinery/Standard Drawing.Layers.Add 5 '"Insulation"' 6
"${kestrium[@]}" set Sample/Refinery/Standard 'Drawing.Layers(5).LayerColour' 4
"${kestrium[@]}" get Sample/Refinery/Standard 'Drawing.Layers(5).LayerColour'
"${kestrium[@]}" export Sample/Refinery/Standard
grep -a "Insulation" "$style_folder/Standard.ddf" | tr -d '\r'
"${kestrium[@]}" call Sample/Refinery/Standard Drawing.Layers.Remove 5
"${kestrium[@]}" export Sample/Refinery/Standard
if grep -aq "Insulation" "$style_folder/Standard.ddf"; then echo "removed layer still exported"; exit 1; fi
"${kestrium[@]}" call Sample/Refinery/Standard Drawing.Definitions.Remove 3
"${kestrium[@]}" get Sample/Refinery/Standard Drawing.Definitions.Count

# The drawing frame and the alternative texts: the frame's template followed the output format
# to the sibling .dgn (its $STYLE$ macro kept); a frame text and a table text are reached by
# position, a table text and an alternative text are added through the host, and the export
# writes the positioned texts (frame texts after the heading, then the table texts with their
# spacing, columns, lines and direction) and the alternative texts (highest number first).
"${kestrium[@]}" get Sample/Refinery/Standard DrawingFrame.TemplateFile
"${kestrium[@]}" get Sample/Refinery/Standard "DrawingFrame.Attributes(1).XPos"
"${kestrium[@]}" get Sample/Refinery/Standard "Supplementary.TableAttributes(2).XPos"
"${kestrium[@]}" call Sample/Refinery/Standard Supplementary.TableAttributes.Add SHEET-NUMBER 640 40 2 3 0 5 1 5 VERTICAL
"${kestrium[@]}" call Sample/Refinery/Standard AlternativeTexts.Add -204 "COMPONENT"
"${kestrium[@]}" export Sample/Refinery/Standard
for kind in pos alt; do
  echo "Standard.$kind:"
  tr -d '\r' < "$style_folder/Standard.$kind" | sed 's/^/  | /'
done
grep -a '^DRAWING-FRAME' "$style_folder/vortan.fls" | tr -d '\r'

# The supplementary report files: the drawing cross-reference and spool information sections of
# the .ddf, the site welds of the .wdf and the traceability section of the .mld (shown above, with
# the detail sketches and the pipe-bending parameters). Each report file is at the same time the
# collection of its columns: a weld-size column is added through the host, checked against the
# site-weld file's attribute domain, and the export writes it among the data items. The generator
# writes the four report files into Reports/; the sketch folder that the file list names comes with
# the sample.
"${kestrium[@]}" call Sample/Refinery/Standard Supplementary.SiteWeldFile.Add WELD-SIZE 53 6 Right
"${kestrium[@]}" get Sample/Refinery/Standard "Supplementary.SpoolInformation(3).AttributeName"
"${kestrium[@]}" export Sample/Refinery/Standard
echo "Site-weld data items:"
tr -d '\r' < "$style_folder/Standard.wdf" | sed -n '/^SITE-WELD-INFORMATION-DATA-ITEMS$/,$p' | sed 's/^/  | /'

# The sample styles come back through the generator's files: each, as it ships, is exported, its
# file list imported into a fresh style of its own, and that style exported again. The option
# switches, the texts and the welding definition are written again byte for byte, and the Standard
# style's material-list definition too (what does not come back, and why, is listed in the README's
# Limits). The Userlist style's frame template is the Standard style's, which its import points at
# where it lies in the project rather than copying it.
roundtrip="$(pwd)/$scratch/roundtrip"
cp -r build/release/Data/isodir "$roundtrip"
"${kestrium[@]}" dirs add Roundtrip "$roundtrip" >/dev/null
fresh="$(pwd)/$scratch/fresh.xml"
printf '%s' '<STYLE ExportBehaviour="ALWAYS EXPORT"><SUPPLEMENTARY><DATA-FILES/><REPORT-FILES/><EQUIPMENT-TRIM/>' \
  '<INSTRUMENT-SKEYS/><TITLE-TEXTS/><DFTABLE-ATTRIBUTES/></SUPPLEMENTARY></STYLE>' > "$fresh"
echo
echo "Round trip of the sample styles:"
for name in Standard Userlist; do
  source_folder="$roundtrip/Refinery/$name"
  copy_folder="$roundtrip/Refinery/Imported$name"
  mkdir -p "$source_folder/Messages" "$source_folder/Reports" "$source_folder/Drawings"
  "${kestrium[@]}" export "Roundtrip/Refinery/$name" --always >/dev/null
  "${kestrium[@]}" styles add Roundtrip/Refinery "Imported$name" "$fresh" >/dev/null
  mkdir -p "$copy_folder/Messages" "$copy_folder/Reports" "$copy_folder/Drawings"
  "${kestrium[@]}" import "Roundtrip/Refinery/Imported$name" "$source_folder/vortan.fls" \
    --log "$roundtrip/$name.log" >/dev/null
  "${kestrium[@]}" export "Roundtrip/Refinery/Imported$name" --always >/dev/null
  kinds=(opl pos alt wdf)
  [ "$name" = Standard ] && kinds+=(mld)
  for kind in "${kinds[@]}"; do
    if cmp -s "$source_folder/$name.$kind" "$copy_folder/Imported$name.$kind"; then
      echo "  $name.$kind written again unchanged"
    else
      echo "  $name.$kind differs after the round trip"
      diff <(tr -d '\r' < "$source_folder/$name.$kind") <(tr -d '\r' < "$copy_folder/Imported$name.$kind") | head -n 20
      exit 1
    fi
  done
done
"${kestrium[@]}" get Roundtrip/Refinery/ImportedUserlist DrawingFrame.TemplateFile

# Every file the file list names is there: the files the generator reads exist, and the folders of
# those it writes (messages, reports, drawings). The list gives the style's own files with upper-case
# extensions; the generator finds files without regard to case, and so does this check.
echo
echo "Files named in vortan.fls:"
missing=0
while IFS= read -r line; do
  line="${line%$'\r'}"
  keyword="${line:0:32}"
  path="${line:32}"
  if [[ -n "$(find "$(dirname "$path")" -maxdepth 1 -iname "$(basename "$path")" -print -quit 2>/dev/null)" ]]; then
    status="present"
  elif [[ "$(dirname "$path")" =~ ^"$style_folder"/(Messages|Reports|Drawings)$ && -d "$(dirname "$path")" ]]; then
    status="written by the generator"
  else
    status="MISSING"
    missing=1
  fi
  printf '  %s %-26s %s\n' "$keyword" "$status" "$path"
done < "$style_folder/vortan.fls"
[ "$missing" -eq 0 ] || exit 1

# Every command line of the README's examples, run as written on a sample set up as below.
echo
scripts/check-readme-examples.sh build/release/kestrium

# The sample for trying the README: the sample isometric directory registered as "Sample" in an
# application-data folder of its own, so that nothing touches the user's own directory list.
sample_appdata="$(pwd)/build/release/sample"
make_sample_appdata build/release/kestrium "$sample_appdata"
echo
echo "The program is build/release/kestrium; the sample isometric directory is registered as \"Sample\""
echo "in $sample_appdata. This line makes \"kestrium\" use it, as the README's examples do:"
echo
alias_body="$(printf '%q --appdata %q' "$(pwd)/build/release/kestrium" "$sample_appdata")"
if [[ "$alias_body" != *"'"* ]]; then
  printf "    alias kestrium='%s'\n" "$alias_body"
else
  printf '    alias kestrium=%q\n' "$alias_body"
fi
