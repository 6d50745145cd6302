#!/usr/bin/env bash
# Loads one generated mesh of one million triangles written as a VRML 2.0
# IndexedFaceSet and as OFF, each voxelized by the exact method at a tiny
# size so that loading dominates, in turns (ROUNDS, default 3), and prints the
# median wall time and peak memory of both and their ratios (VRML over OFF).
# Goal: loading VRML within 2x of OFF's time (the line says met or missed).
# Then two small scenes that multiply (22 prototypes, each making the one
# before twice, with an empty Group or one triangle at the leaf) must be
# refused within 10 s and 1 GiB; each runs once under a 6 GB address-space
# cap and a 120 s timeout. Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(bash scripts/bench-build.sh kubrel | tail -n 1)
kubrel="$PWD/$dir/kubrel/app/kubrel"

work="$dir/bench-vrml"
rm -rf "$work" && mkdir -p "$work"
cd "$work"

# A grid surface of 1000 x 500 quads, each split into two triangles.
python3 - <<'PY'
nu, nv = 1000, 500
points = [(i / nu, j / nv, ((i * 7 + j * 13) % 17) / 170.0) for i in range(nu + 1) for j in range(nv + 1)]
faces = []
for i in range(nu):
    for j in range(nv):
        a = i * (nv + 1) + j
        b = a + nv + 1
        faces.append((a, b, b + 1))
        faces.append((a, b + 1, a + 1))
with open("grid.off", "w") as f:
    f.write(f"OFF\n{len(points)} {len(faces)} 0\n")
    f.writelines(f"{x:.6g} {y:.6g} {z:.6g}\n" for x, y, z in points)
    f.writelines(f"3 {a} {b} {c}\n" for a, b, c in faces)
with open("grid.wrl", "w") as f:
    f.write("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n  coord Coordinate { point [\n")
    f.writelines(f"    {x:.6g} {y:.6g} {z:.6g},\n" for x, y, z in points)
    f.write("  ] }\n  coordIndex [\n")
    f.writelines(f"    {a}, {b}, {c}, -1,\n" for a, b, c in faces)
    f.write("  ]\n} }\n")
leaves = {"doubling.wrl": "Group { }",
          "doubling_face.wrl": "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                               " coordIndex [ 0 1 2 -1 ] } }"}
for name, leaf in leaves.items():
    with open(name, "w") as f:
        f.write(f"#VRML V2.0 utf8\nPROTO P0 [ ] {{ {leaf} }}\n")
        for i in range(1, 23):
            f.write(f"PROTO P{i} [ ] {{ Group {{ children [ P{i - 1} {{ }} P{i - 1} {{ }} ] }} }}\n")
        f.write("P22 { }\n")
PY

python3 - "$kubrel" "${ROUNDS:-3}" <<'PY'
import glob, os, statistics, subprocess, sys, time
kubrel, rounds = sys.argv[1], int(sys.argv[2])
walls = {"grid.off": [], "grid.wrl": []}
peaks = {"grid.off": [], "grid.wrl": []}
ratios = []
for r in range(rounds):
    order = ["grid.off", "grid.wrl"] if r % 2 == 0 else ["grid.wrl", "grid.off"]
    for model in order:
        for old in glob.glob("grid*.kubrel"):
            os.remove(old)
        with open("run.txt", "w") as out:
            start = time.monotonic()
            child = subprocess.Popen([kubrel, "-e", "-d", "4", model], stdout=out, stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(child.pid, 0)
            wall = time.monotonic() - start
        if status != 0:
            sys.exit(f"{model} failed, see {os.getcwd()}/run.txt")
        walls[model].append(wall)
        peaks[model].append(usage.ru_maxrss / 1024)
    ratios.append(walls["grid.wrl"][-1] / walls["grid.off"][-1])
print(f"{'model':<10}{'wall (s)':>10}{'peak RSS (MB)':>16}   (medians of {rounds} runs in turns)")
for model in ["grid.off", "grid.wrl"]:
    print(f"{model:<10}{statistics.median(walls[model]):>10.2f}{statistics.median(peaks[model]):>16.1f}")
ratio = statistics.median(ratios)
memory = statistics.median(peaks["grid.wrl"]) / statistics.median(peaks["grid.off"])
print(f"VRML / OFF: time {ratio:.2f} (goal <= 2.00: {'met' if ratio <= 2 else 'MISSED'}), peak memory {memory:.2f} (no goal)")
PY

python3 - "$kubrel" <<'PY'
import os, resource, subprocess, sys, time
kubrel = sys.argv[1]
def cap():
    resource.setrlimit(resource.RLIMIT_AS, (6 * 10**9, 6 * 10**9))
print(f"{'refused scene':<20}{'wall (s)':>10}{'peak RSS (MB)':>16}   (goal: refused, <= 10 s and 1024 MB)")
for model in ["doubling.wrl", "doubling_face.wrl"]:
    with open("run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen(["timeout", "120", kubrel, "-e", model], stdout=out, stderr=subprocess.STDOUT,
                                 preexec_fn=cap)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    refused = "nodes made, prototype instances included" in open("run.txt").read()
    peak = usage.ru_maxrss / 1024
    met = refused and wall <= 10 and peak <= 1024
    print(f"{model:<20}{wall:>10.2f}{peak:>16.1f}   {'met' if met else 'MISSED'}")
PY
