#!/usr/bin/env bash
# Frame refresh of a 1024 x 768 32-bit window, whole and as 100 scattered
# 64 x 64 rectangles, against memcpy of the same bytes in the same run, timed
# in turns with medians: ms per frame and memcpy time / ours. Goal: at least
# 0.8 for the whole area (the row says met or missed).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/bench-build.sh korvex_refresh_bench | tail -n 1)
"$dir/tests/runtime/services/korvex_refresh_bench"
