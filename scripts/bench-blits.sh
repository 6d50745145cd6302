#!/usr/bin/env bash
# Fills and blits against their peers on 1024^2 and 4096^2 32-bit buffers:
# ms per megapixel and peer time / ours. Goals: FillBlock and BlitOpaque at
# least 0.8 of memset and memcpy; the keyed blit not slower than SDL2's
# colour-key blit and Allegro 4's masked_blit; the alpha-plane blend not
# slower than pixman's OVER with an a8 mask; at 1024^2 also whole surface
# operations (Blit, nearest and resampled Stretch x1.5, Rotate by 30 degrees)
# against SDL2, Allegro 4 and pixman, and 8/16-bit keyed, run-length and
# blend rows against SDL2 and Allegro 4 at the same depth. Installs the peers
# it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

peers=(libsdl2-dev libpixman-1-dev liballegro4-dev pkg-config)
missing=()
for p in "${peers[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
ninja -C build-bench korvex_blit_bench > /dev/null
build-bench/tests/runtime/raster/korvex_blit_bench
