#!/usr/bin/env bash
# Runs the suite of a build folder that scripts/build.sh made (default build/)
# as CI does: CI=1 (a test that would skip for want of something fails
# instead), the sanitizers' options, and a virtual 24-bit screen of its own
# with Mesa's software renderer for the tests that need OpenGL
# (scripts/with-display.sh). Builds and installs nothing.
# JOBS sets the number of tests at a time (default: every core); other
# arguments go to ctest (e.g. -R 'PageScripts').
# Usage: bash scripts/run-suite.sh [DIR] [CTEST-ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
shift || true
export CI=1
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/with-display.sh \
  ctest --test-dir "$dir" -j "${JOBS:-$(nproc)}" --output-on-failure --timeout 300 "$@"
