#!/usr/bin/env bash
# 500 moving 32 x 32 colour-keyed sprites over an 800 x 600 32-bit window
# (erase, commit, draw per frame) against SDL2 doing the same work (restore
# each sprite's background rectangle, colour-key blit) in the same run:
# ms per frame and ours / SDL2. Goal: at most 1.5.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C build-bench -j "${JOBS:-3}" korvex_sprite_bench > /dev/null
build-bench/tests/runtime/services/korvex_sprite_bench
