#!/usr/bin/env bash
# Peak memory and time of the msh writer on 256 grids (a full cube, the worst
# case for nodes, and a ball). Goal: the peak at most the memory that the
# lattice table with node and element lists would take (peak / bound <= 1);
# each line says met or missed, and the script fails when one is missed.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(bash scripts/bench-build.sh msh_memory_bench | tail -n 1)
bench="$(pwd)/$dir/tests/kubrel/voxel/writers/msh_memory_bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
for shape in cube ball; do
  "$bench" "$shape" 256 | grep '^msh '
done
