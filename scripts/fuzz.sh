#!/usr/bin/env bash
# Builds the model-reader fuzz targets with clang, libFuzzer, ASan and UBSan
# into build-fuzz/ and runs each for a few seconds (FUZZ_SECONDS, default 3)
# from the test fixtures. A crash, a sanitizer report or a hang fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-3}
dir=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
formats=(stl obj ply dxf)
if ! cmake --build "$dir" -j "$(nproc)" --target "${formats[@]/#/fuzz_}" > "$dir/fuzz-build.log" 2>&1; then
  cat "$dir/fuzz-build.log"
  exit 1
fi

fixtures=tests/kubrel/geom/formats/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for format in "${formats[@]}"; do
  corpus="$work/$format"
  mkdir -p "$corpus"
  cp "$fixtures"/*."$format" "$corpus"/
  # Binary seeds beside the text fixtures: one triangle of binary STL, a
  # little-endian PLY triangle.
  case $format in
    stl) { head -c 80 /dev/zero; printf '\001\000\000\000'; head -c 12 /dev/zero
           printf '\000\000\000\000\000\000\000\000\000\000\000\000'
           printf '\000\000\200\077\000\000\000\000\000\000\000\000'
           printf '\000\000\000\000\000\000\200\077\000\000\000\000\000\000'; } > "$corpus/seed.stl" ;;
    ply) { printf 'ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n'
           printf 'property float y\nproperty float z\nelement face 1\n'
           printf 'property list uchar int vertex_indices\nend_header\n'
           head -c 12 /dev/zero
           printf '\000\000\200\077\000\000\000\000\000\000\000\000'
           printf '\000\000\000\000\000\000\200\077\000\000\000\000'
           printf '\003\000\000\000\000\001\000\000\000\002\000\000\000'; } > "$corpus/seed.ply" ;;
  esac
  echo "fuzz_$format: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=0 "$dir/tests/kubrel/geom/formats/fuzz/fuzz_$format" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 \
      -artifact_prefix="$work/" "$corpus" > "$work/$format.log" 2>&1; then
    tail -n 40 "$work/$format.log"
    trap - EXIT
    echo "fuzz_$format failed; the input that failed is kept in $work" >&2
    exit 1
  fi
  tail -n 1 "$work/$format.log"
done

# The run-length block checker of the runtime: blocks it accepts must draw
# safely. Seeds: a 2 x 1 block at one byte per pixel (pair 1 1, one pixel).
if ! cmake --build "$dir" -j "$(nproc)" --target fuzz_rle_block >> "$dir/fuzz-build.log" 2>&1; then
  cat "$dir/fuzz-build.log"
  exit 1
fi
mkdir -p "$work/rle"
printf '\001\000\000\017\000\000\000\010\000\000\000\012\000\000\000\001\001\007' > "$work/rle/seed"
echo "fuzz_rle_block: ${seconds}s"
if ! ASAN_OPTIONS=detect_leaks=0 "$dir/tests/runtime/raster/fuzz/fuzz_rle_block" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$work/" "$work/rle" \
    > "$work/rle.log" 2>&1; then
  tail -n 40 "$work/rle.log"
  trap - EXIT
  echo "fuzz_rle_block failed; the input that failed is kept in $work" >&2
  exit 1
fi
tail -n 1 "$work/rle.log"
