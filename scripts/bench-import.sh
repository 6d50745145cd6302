#!/usr/bin/env bash
# Image import against SDL2 in one run: a 4096 x 4096 24-bit BMP imported
# into a 16-bit surface and into an 8-bit surface with a palette, against
# SDL_LoadBMP then SDL_ConvertSurfaceFormat to RGB565. Goal: the 16-bit
# import at most 1.5x SDL2's time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C build-bench -j 3 korvex_import_bench > /dev/null
build-bench/tests/runtime/filters/korvex_import_bench
