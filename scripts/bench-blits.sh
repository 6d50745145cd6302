#!/usr/bin/env bash
# Fills and blits against their peers doing the same work on the same pixels
# (SDL2, Allegro 4, pixman, memset and memcpy per row), each group of
# contenders timed in turns with medians; every row prints its goal and
# whether it is met. Pictures: sprites (opaque shapes on the key colour),
# photo (smooth shading, no key) and random (a quarter keyed). Sizes 1024^2
# and 4096^2 at 32 bits; at 1024^2 also whole surface operations (Blit,
# Stretch, Rotate) and the 8- and 16-bit rows. Installs the peers it needs.
# An argument runs only the operations whose name holds it ("run-length").
set -euo pipefail
cd "$(dirname "$0")/.."

peers=(libsdl2-dev libpixman-1-dev liballegro4-dev pkg-config)
bash scripts/install-packages.sh bench-blits "${peers[@]}"

dir=$(bash scripts/bench-build.sh korvex_blit_bench | tail -n 1)
"$dir/tests/runtime/raster/korvex_blit_bench" "$@"
