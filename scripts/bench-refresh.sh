#!/usr/bin/env bash
# Frame refresh of a 1024 x 768 32-bit window, whole and as 100 scattered
# 64 x 64 rectangles, against memcpy of the same bytes in the same run:
# ms per frame and memcpy time / ours. Goal: at least 0.8 for the whole area.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C build-bench korvex_refresh_bench > /dev/null
build-bench/tests/runtime/services/korvex_refresh_bench
