#!/usr/bin/env bash
# The suite on a busy machine: builds (scripts/build.sh, without load), then
# runs the suite as CI does (scripts/run-suite.sh) while busy loops that this
# script starts keep every core it runs on busy, LOAD loops a core (default
# 4, a load of about 5 a core with the tests), at the tests' own priority.
# The loops stop when the script ends, however it ends. RUNS runs in a row
# (default 1); it fails at the first run in which a test fails, and prints
# each run's time and the machine's load. CPUS confines the suite and the
# loops to those cores (a taskset list, default every core; e.g. CPUS=0-3 on
# a machine shared with others); JOBS tests at a time (default 8). A run
# took 5 to 7 minutes with CPUS=0-3 on an 8-core machine that others used.
# Installs what scripts/setup.sh lists. Other arguments go to ctest.
# Usage: bash scripts/test-busy.sh [CTEST-ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
dir=$(bash scripts/build.sh | tail -n 1)
cpus=${CPUS:-0-$(($(nproc) - 1))}
loops=$(($(taskset -c "$cpus" nproc) * ${LOAD:-4}))

busy=()
stop() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait "${busy[@]}" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 143' TERM INT
for ((i = 0; i < loops; i++)); do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  busy+=($!)
done

for ((run = 1; run <= ${RUNS:-1}; run++)); do
  start=$(date +%s)
  JOBS=${JOBS:-8} taskset -c "$cpus" bash scripts/run-suite.sh "$dir" "$@"
  echo "test-busy: run $run of ${RUNS:-1} passed in $(($(date +%s) - start)) s, $loops busy loops" \
    "on cores $cpus, load $(cut -d ' ' -f 1-3 /proc/loadavg)"
done
