#!/usr/bin/env bash
# Configures and builds into build/ (or build-sanitize/ with SANITIZE=1) and
# prints the folder's name on standard output; everything the build says goes
# to standard error, so that callers who read the name still show errors.
# Arguments name the targets to build (default: all of them).
# JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
flags=()
if [ "${SANITIZE:-0}" = 1 ]; then
  dir=build-sanitize
  flags+=(-DSANITIZE=ON)
fi
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >&2
targets=()
if [ $# -gt 0 ]; then
  targets=(--target "$@")
fi
cmake --build "$dir" -j "$jobs" "${targets[@]}" >&2
echo "$dir"
