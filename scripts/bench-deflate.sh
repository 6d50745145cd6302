#!/usr/bin/env bash
# Our deflate compressor against the system zlib (raw deflate, same level) on
# about 10 MB each of source text, a binary and random data, levels 1 to 8,
# in one run. Prints per input and level the speed ratio (zlib's time over
# ours: above 1 we are faster) and the size ratio (our output over zlib's).
# BENCH_REPETITIONS (default 5) runs of each; the medians are compared.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j 3 --target deflate_benchmark >/dev/null
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$dir/tests/extensions/archive/deflate/benchmarks/deflate_benchmark" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    side, data, level = b["run_name"].split("/")[:3]
    runs[(side, data, int(level))] = (b["real_time"], b["compressed"])
print(f"{'input':8} {'level':>5} {'ours ms':>9} {'zlib ms':>9} {'speed x':>8} {'size ours/zlib':>15}")
for data in ("text", "binary", "random"):
    for level in range(1, 9):
        ours, zlib = runs[("ours", data, level)], runs[("zlib", data, level)]
        print(f"{data:8} {level:>5} {ours[0]:9.1f} {zlib[0]:9.1f} {zlib[0] / ours[0]:8.3f} {ours[1] / zlib[1]:15.4f}")
PY
