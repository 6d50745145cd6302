#!/usr/bin/env bash
# Installs what is missing, builds, runs the fuzz round (scripts/fuzz.sh) and
# then the whole suite (scripts/run-suite.sh: CI=1, under which a test that
# would skip for want of a display fails instead; tests that need OpenGL get
# a virtual screen of the command's own with Mesa's software renderer).
# SANITIZE=1 runs the suite under AddressSanitizer and UndefinedBehaviorSanitizer.
# JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

export CI=1
export JOBS=${JOBS:-$(nproc)}
bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)

bash scripts/fuzz.sh
bash scripts/run-suite.sh "$dir"
