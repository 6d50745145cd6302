#!/usr/bin/env bash
# Builds the named targets for a benchmark into build-bench/ (Release), the
# one folder and build type every bench script shares, and prints the folder's
# name on standard output; the build's own output goes to standard error.
# Usage: bash scripts/bench-build.sh TARGET...
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "$@" >&2
echo "$dir"
