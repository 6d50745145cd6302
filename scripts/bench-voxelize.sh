#!/usr/bin/env bash
# Voxelizes one generated model of 100 000 triangles (a torus) at 256 by the
# exact method, carving, voting and the default (both), and prints the wall
# time and peak memory of each run. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dim=${DIM:-256}
dir=$(bash scripts/build.sh | tail -n 1)
kubrel="$PWD/$dir/kubrel/app/kubrel"

work="$dir/bench-voxelize"
rm -rf "$work" && mkdir -p "$work"
cd "$work"

# Torus of 250 x 200 quads, each split into two triangles.
python3 - <<'PY'
import math
nu, nv, R, r = 250, 200, 1.0, 0.35
with open("torus.off", "w") as f:
    f.write(f"OFF\n{nu * nv} {2 * nu * nv} 0\n")
    for i in range(nu):
        u = 2 * math.pi * i / nu
        for j in range(nv):
            v = 2 * math.pi * j / nv
            w = R + r * math.cos(v)
            f.write(f"{w * math.cos(u):.9g} {w * math.sin(u):.9g} {r * math.sin(v):.9g}\n")
    for i in range(nu):
        for j in range(nv):
            a = i * nv + j
            b = ((i + 1) % nu) * nv + j
            c = ((i + 1) % nu) * nv + (j + 1) % nv
            d = i * nv + (j + 1) % nv
            f.write(f"3 {a} {b} {c}\n3 {a} {c} {d}\n")
PY

export LIBGL_ALWAYS_SOFTWARE=1
# One virtual screen for all runs; the peak memory is kubrel's own.
xvfb-run -a -s "-screen 0 1280x1024x24" python3 - "$kubrel" "$dim" <<'PY'
import glob, os, re, subprocess, sys, time
kubrel, dim = sys.argv[1], sys.argv[2]
print(f"{'method':<10}{'wall (s)':>10}{'peak RSS (MB)':>16}  set voxels")
for method in ["-e", "-c", "-v", "default"]:
    args = [kubrel, "-d", dim] + ([] if method == "default" else [method]) + ["torus.off"]
    for old in glob.glob("torus*.kubrel"):
        os.remove(old)
    with open("run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    text = open("run.txt").read()
    count = re.search(r"^  counted (\d+) set voxels", text, re.M)
    result = count.group(1) if count and status == 0 else f"failed, see {os.getcwd()}/run.txt"
    print(f"{method:<10}{wall:>10.2f}{usage.ru_maxrss / 1024:>16.1f}  {result}")
PY
