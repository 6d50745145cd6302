#!/usr/bin/env bash
# Our deflate compressor against the system zlib (raw deflate, same level) on
# about 10 MB each of source text, a binary and random data, levels 1 to 8,
# in one run. Each measurement compresses the input with both, back to back
# and taking turns at going first; the repetitions of all cases run in random
# order so that a change in the machine's load spreads over all of them.
# Prints per input and level the median processor time of each, the median
# of the per-repetition speed ratios (zlib's time over ours: above 1 we are
# faster) and the size ratio (our output over zlib's). Goal: at least zlib's
# speed (speed x >= 1) at every level; each row says met or missed.
# BENCH_REPETITIONS (default 9) measurements of each case.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(bash scripts/bench-build.sh deflate_benchmark | tail -n 1)
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$dir/tests/extensions/archive/deflate/benchmarks/deflate_benchmark" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-9}" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.2 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    data, level = b["run_name"].split("/")[:2]
    runs[(data, int(level))] = b
print(f"{'input':8} {'level':>5} {'ours ms':>9} {'zlib ms':>9} {'speed x':>8} {'size ours/zlib':>15}   goal")
for data in ("text", "binary", "random"):
    for level in range(1, 9):
        b = runs[(data, level)]
        verdict = "met" if b['speed'] >= 1 else "MISSED"
        print(f"{data:8} {level:>5} {b['ours_ms']:9.1f} {b['zlib_ms']:9.1f} {b['speed']:8.3f} {b['size']:15.4f}"
              f"   speed x >= 1.00  {verdict}")
PY
