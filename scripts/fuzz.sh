#!/usr/bin/env bash
# Builds the libFuzzer targets (and only the libraries they link) with clang,
# ASan, UBSan and asserts into build-fuzz/ (unoptimised; build-fuzz-O2/ for
# rounds of a minute or more) and runs each from its seed files for
# FUZZ_SECONDS (default 3)
# with a fixed seed (FUZZ_SEED, default 1), so that CI runs are repeatable.
# Leaks count as failures. Every target runs even when one fails; the
# failures are listed at the end, with the inputs that caused them kept.
# JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

# One line per target: its name, then the seed files (globs, quoted).
targets=(
  "fuzz_stl tests/kubrel/geom/formats/fixtures/*.stl"
  "fuzz_obj tests/kubrel/geom/formats/fixtures/*.obj"
  "fuzz_ply tests/kubrel/geom/formats/fixtures/*.ply"
  "fuzz_dxf tests/kubrel/geom/formats/fixtures/*.dxf"
  "fuzz_off tests/kubrel/geom/formats/fixtures/*.off samples/*.off"
  "fuzz_zipread"
  "fuzz_voxel tests/kubrel/voxel/readers/fuzz/seeds/*"
  "fuzz_vrml1 tests/kubrel/vrml/v1/fuzz/seeds/*"
  "fuzz_vrml tests/kubrel/vrml/fixtures/*.wrl tests/kubrel/vrml/fuzz/seeds/*"
  "fuzz_vrmlscript tests/kubrel/vrml/script/fuzz/seeds/*"
  "fuzz_rle_block"
  "fuzz_bmp"
  "fuzz_image_bank"
  "fuzz_page tests/platform/browser/fuzz/seeds/*"
  "fuzz_inflate"
  "fuzz_midi"
)

seconds=${FUZZ_SECONDS:-3}
seed=${FUZZ_SEED:-1}
jobs=${JOBS:-$(nproc)}
# A round of seconds a target (the test command's) is mostly its build, and
# unoptimised code under the sanitizers builds in a fifth of the time;
# a longer round wants the speed, and builds optimised in a folder of its own.
# Either way reports give file and line.
if [ "$seconds" -lt 60 ]; then
  dir=build-fuzz level="-O0 -gline-tables-only"
else
  dir=build-fuzz-O2 level="-O2 -gline-tables-only"
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The build type's flags without -DNDEBUG: asserts stay on.
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$level" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$level" >/dev/null
names=()
for line in "${targets[@]}"; do
  names+=("${line%% *}")
done
if ! cmake --build "$dir" -j "$jobs" --target "${names[@]}" > "$dir/fuzz-build.log" 2>&1; then
  cat "$dir/fuzz-build.log" >&2
  echo "fuzz targets failed to build" >&2
  exit 1
fi

# Seeds that are easier to make than to keep as files.
extra_seeds() {
  case $1 in
    fuzz_stl)  # one triangle of binary STL
      { head -c 80 /dev/zero; printf '\001\000\000\000'; head -c 12 /dev/zero
        printf '\000\000\000\000\000\000\000\000\000\000\000\000'
        printf '\000\000\200\077\000\000\000\000\000\000\000\000'
        printf '\000\000\000\000\000\000\200\077\000\000\000\000\000\000'; } > "$2/seed.stl" ;;
    fuzz_ply)  # a little-endian PLY triangle
      { printf 'ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n'
        printf 'property float y\nproperty float z\nelement face 1\n'
        printf 'property list uchar int vertex_indices\nend_header\n'
        head -c 12 /dev/zero
        printf '\000\000\200\077\000\000\000\000\000\000\000\000'
        printf '\000\000\000\000\000\000\200\077\000\000\000\000'
        printf '\003\000\000\000\000\001\000\000\000\002\000\000\000'; } > "$2/seed.ply" ;;
    fuzz_zipread)  # archives of zip (plain and with -P), 7z and Python's zipfile
      local tree="$2/tree"
      mkdir -p "$tree/sub" "$tree/folder"
      printf 'hello hello hello hello\n' > "$tree/a.txt"
      head -c 3000 README.md > "$tree/sub/b.txt"
      : > "$tree/empty.txt"
      (cd "$tree" && zip -q -r ../plain.zip . && zip -q -r -P secret ../encrypted.zip . \
        && 7z a -tzip -bd ../7z.zip . >/dev/null \
        && python3 -c "
import zipfile
with zipfile.ZipFile('../python.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    z.write('a.txt'); z.write('sub/b.txt'); z.writestr('d/', '')
    z.writestr('../up.txt', 'up'); z.writestr('na\u00efve-\u00fc.txt', 'x')")
      rm -rf "$tree" ;;
    fuzz_rle_block)  # a 2 x 1 block at one byte per pixel (pair 1 1, one pixel)
      printf '\001\000\000\017\000\000\000\010\000\000\000\012\000\000\000\001\001\007' > "$2/seed" ;;
    fuzz_bmp)  # a 2 x 1 BMP at 24 and at 4 bits
      { printf 'BM\076\000\000\000\000\000\000\000\066\000\000\000(\000\000\000\002\000\000\000'
        printf '\001\000\000\000\001\000\030\000'; head -c 24 /dev/zero; printf '\001\002\003\004\005\006\000\000'
      } > "$2/seed24.bmp"
      { printf '(\000\000\000\002\000\000\000\001\000\000\000\001\000\004\000'; head -c 12 /dev/zero
        printf '\002\000\000\000\000\000\000\000'; printf '\377\000\000\000\000\377\000\000\020\000\000\000'
      } > "$2/seed4.bmp" ;;
    fuzz_image_bank)  # 3 x 2 at 32 bits: packed (one repeat), then a run-length block of 1 x 1
      printf '\002\001\004\000\001\000\006\001\002\003\004\000' > "$2/packed"
      printf '\000\000\004\000\000\001\022\000\000\000\010\000\000\000\012\000\000\000\000\001\001\002\003\004' > "$2/rle" ;;
    fuzz_inflate)  # zlib streams: compressed, stored, empty, and one that asks for a dictionary
      python3 -c "
import sys, zlib
text = b'the quick brown fox jumps over the lazy dog ' * 40
for name, data in [('text', zlib.compress(text, 9)), ('fixed', zlib.compress(b'abcabcabd', 1)),
                   ('stored', zlib.compress(bytes(range(256)), 0)), ('empty', zlib.compress(b''))]:
    open(sys.argv[1] + '/' + name, 'wb').write(data)
d = zlib.compressobj(zdict=b'quick brown')
open(sys.argv[1] + '/dictionary', 'wb').write(d.compress(text) + d.flush())" "$2" ;;
    fuzz_page)  # pages with pictures and style sheets: the page, two NULs, then what each holds
      local py=python3
      [ -x /usr/bin/python3 ] && py=/usr/bin/python3
      $py -c "
import io, sys
from PIL import Image
page = b'<p>x<img src=a.png width=20><img src=b alt=alt><link rel=stylesheet href=s.css><div>y</div>'
picture = Image.new('RGB', (6, 4), (255, 0, 0))
for fmt in ('PNG', 'GIF', 'JPEG', 'BMP'):
    out = io.BytesIO()
    picture.save(out, fmt)
    open(sys.argv[1] + '/picture.' + fmt.lower(), 'wb').write(page + b'\\0\\0' + out.getvalue())
sheet = b'@import \'more.css\'; div { background: url(p.png) repeat-x; color: red } p { width: 10px }'
open(sys.argv[1] + '/sheet.css', 'wb').write(page + b'\\0\\0' + sheet)" "$2" ;;
    fuzz_midi)  # format 1 at 96 ticks a quarter (a tempo track, then notes, running status,
                # a program change and a system-exclusive message); format 0 at 25 frames a second
      { printf 'MThd\x00\x00\x00\x06\x00\x01\x00\x02\x00\x60'
        printf 'MTrk\x00\x00\x00\x0b\x00\xff\x51\x03\x07\xa1\x20\x00\xff\x2f\x00'
        printf 'MTrk\x00\x00\x00\x19\x00\x90\x3c\x40\x60\x3c\x00\x00\xc0\x05'
        printf '\x81\x00\x80\x3c\x40\x00\xf0\x03\x43\x12\xf7\x00\xff\x2f\x00'; } > "$2/format1.mid"
      { printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\xe7\x28'
        printf 'MTrk\x00\x00\x00\x0d\x00\x90\x3c\x40\x83\x60\x80\x3c\x00\x00\xff\x2f\x00'
      } > "$2/format0.mid" ;;
  esac
}

work=$(mktemp -d)
failed=()
for line in "${targets[@]}"; do
  read -r name globs <<< "$line"
  binary=$(find "$dir" -type f -name "$name" -perm -u+x | head -n 1)
  corpus="$work/$name"
  mkdir -p "$corpus"
  # shellcheck disable=SC2086  # the globs are meant to expand here
  for file in $globs; do
    if [ -f "$file" ]; then cp "$file" "$corpus/"; fi
  done
  extra_seeds "$name" "$corpus"
  echo "$name: ${seconds}s, seed $seed"
  if [ -z "$binary" ]; then
    echo "  not built" >&2
    failed+=("$name")
    continue
  fi
  if ! ASAN_OPTIONS=detect_leaks=1 "$binary" \
      -seed="$seed" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=3 \
      -artifact_prefix="$work/$name-" "$corpus" > "$work/$name.log" 2>&1; then
    tail -n 40 "$work/$name.log" >&2
    failed+=("$name")
  else
    tail -n 1 "$work/$name.log"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}; logs and failing inputs are kept in $work" >&2
  exit 1
fi
rm -rf "$work"
