#!/usr/bin/env bash
# Installs what is missing, builds the voxelizer alone and voxelizes the
# bundled sample model.
# The voxel file is written beside the model in a fresh folder under build/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh kubrel | tail -n 1)

out="$dir/sample-run"
rm -rf "$out" && mkdir -p "$out"
cp samples/cube.off "$out/"
cd "$out"
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1280x1024x24" ../kubrel/app/kubrel -d 64 cube.off
ls -l
