#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite. Tests that need
# OpenGL get a virtual 24-bit screen with Mesa's software renderer; with CI=1
# (set here) a test that would skip for want of a display fails instead.
# SANITIZE=1 runs the suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

export CI=1
export JOBS=${JOBS:-$(nproc)}
bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)

bash scripts/fuzz.sh
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 300
