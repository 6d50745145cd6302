#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite. Tests that need
# OpenGL get a virtual 24-bit screen with Mesa's software renderer.
# SANITIZE=1 runs the suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)

bash scripts/fuzz.sh
export LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure --timeout 300
