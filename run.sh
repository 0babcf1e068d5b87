#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs the main job on the sample data in data/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh
install_missing_packages

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKESTRIUM_TESTS=OFF >/dev/null
cmake --build build/release -j "$(build_jobs)" >/dev/null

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
