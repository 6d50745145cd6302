#!/usr/bin/env bash
# Image import against SDL2 in one run: a 4096 x 4096 24-bit BMP imported
# into a 16-bit surface and into an 8-bit surface with a palette, against
# SDL_LoadBMP then SDL_ConvertSurfaceFormat to RGB565, timed in turns with
# medians once both imports are checked to hold the picture. Goal: the 16-bit
# import at most 1.5x SDL2's time (the row says met or missed).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
dir=$(bash scripts/bench-build.sh korvex_import_bench | tail -n 1)
"$dir/tests/runtime/filters/korvex_import_bench"
