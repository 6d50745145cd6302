#!/usr/bin/env bash
# 500 moving 32 x 32 colour-keyed sprites over an 800 x 600 32-bit window
# (erase, commit, draw per frame) against SDL2 doing the same work (restore
# each sprite's background rectangle, colour-key blit) in the same run,
# frames timed in turns with medians: ms per frame and ours / SDL2. Goal: at
# most 1.5 (the row says met or missed).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/bench-build.sh korvex_sprite_bench | tail -n 1)
"$dir/tests/runtime/services/korvex_sprite_bench"
