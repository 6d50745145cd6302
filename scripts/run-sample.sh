#!/usr/bin/env bash
# Installs what is missing, builds the voxelizer alone and voxelizes the
# bundled sample model.
# The voxel file, cube.kubrel (64 voxels a side), is written beside a copy of
# the model in build/sample-run/, made afresh at each run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh kubrel | tail -n 1)

root=$PWD
out="$dir/sample-run"
rm -rf "$out" && mkdir -p "$out"
cp samples/cube.off "$out/"
cd "$out"
bash "$root/scripts/with-display.sh" "$root/$dir/kubrel/app/kubrel" -d 64 cube.off
ls -l
