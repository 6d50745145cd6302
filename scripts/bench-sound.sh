#!/usr/bin/env bash
# Compression routines against zlib's one-shot calls, measured in the same run:
# DeflateMemToFile vs compress2 and InflateFileToMem vs uncompress on 64 MB of
# mixed data at levels 1, 6 and 9. Goal: at most 1.1x zlib's time.
# Argument: the data size in MB (default 64).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=build
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j 3 --target korvex_compression_bench
"$dir/tests/runtime/filters/korvex_compression_bench" "${1:-64}"
