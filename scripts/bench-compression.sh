#!/usr/bin/env bash
# The compression wrappers against zlib doing the same work through the same
# file calls, in one run: DeflateMemToFile against compress2 with its output
# written to a file, InflateFileToMem against reading the file whole into a
# block kept across calls and uncompress, on 64 MB of mixed data at levels 1,
# 6 and 9, timed in turns with medians. Goals: deflate at most 1.05x zlib's
# time at levels 1 and 6 (1.1x at 9), inflate at most 1.1x; each row says met
# or missed.
# Argument: the data size in MB (default 64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >&2
dir=$(bash scripts/bench-build.sh korvex_compression_bench | tail -n 1)
"$dir/tests/runtime/filters/korvex_compression_bench" "${1:-64}"
