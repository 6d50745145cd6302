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

# ---------------------------------------------------------------- binary STL
# One grid mesh of 1 M and one of 8 M triangles, written as binary STL (every
# corner on its own) and as binary little-endian PLY (shared vertices), each
# voxelized by the exact method at a tiny size with standard output through a
# pipe (the STL reader prints a line per corner), in turns (ROUNDS, default
# 3). Prints the median wall time and peak memory of both and their ratio.
# Goal: binary STL within 2x of the time of the same mesh as binary PLY.
cat > gen_grid.cpp <<'CPP'
// gen_grid NU NV STEM: a grid surface of NU x NV quads, two triangles each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
int main(int argc, char** argv)
{
    const int nu = std::atoi(argv[1]), nv = std::atoi(argv[2]);
    const std::string stem = argv[3];
    std::vector<float> points;
    for (int i = 0; i <= nu; i++)
        for (int j = 0; j <= nv; j++)
            points.insert(points.end(), {float(i) / nu, float(j) / nv, ((i * 7 + j * 13) % 17) / 170.0f});
    std::vector<int32_t> triangles;
    for (int i = 0; i < nu; i++)
        for (int j = 0; j < nv; j++) {
            int32_t a = i * (nv + 1) + j, b = a + nv + 1;
            triangles.insert(triangles.end(), {a, b, b + 1, a, b + 1, a + 1});
        }
    const uint32_t count = uint32_t(triangles.size() / 3);
    FILE* ply = std::fopen((stem + ".ply").c_str(), "wb");
    std::fprintf(ply, "ply\nformat binary_little_endian 1.0\nelement vertex %zu\nproperty float x\n"
                      "property float y\nproperty float z\nelement face %u\n"
                      "property list uchar int vertex_indices\nend_header\n", points.size() / 3, count);
    std::fwrite(points.data(), sizeof(float), points.size(), ply);
    for (uint32_t t = 0; t < count; t++) {
        std::fputc(3, ply);
        std::fwrite(&triangles[3 * t], 4, 3, ply);
    }
    std::fclose(ply);
    FILE* stl = std::fopen((stem + ".stl").c_str(), "wb");
    char header[80] = {};
    std::fwrite(header, 1, 80, stl);
    std::fwrite(&count, 4, 1, stl);
    for (uint32_t t = 0; t < count; t++) {
        char record[50] = {};
        for (int c = 0; c < 3; c++)
            std::memcpy(record + 12 + 12 * c, &points[3 * size_t(triangles[3 * t + c])], 12);
        std::fwrite(record, 1, 50, stl);
    }
    std::fclose(stl);
}
CPP
c++ -O2 -o gen_grid gen_grid.cpp
./gen_grid 1000 500 stl1m
./gen_grid 2000 2000 stl8m

python3 - "$kubrel" "${ROUNDS:-3}" <<'PY'
import os, statistics, subprocess, sys, time
kubrel, rounds = sys.argv[1], int(sys.argv[2])
def run(model):
    for old in [f for f in os.listdir(".") if f.endswith(".kubrel")]:
        os.remove(old)
    start = time.monotonic()
    child = subprocess.Popen([kubrel, "-e", "-d", "4", model], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    reader = subprocess.Popen(["cat"], stdin=child.stdout, stdout=subprocess.DEVNULL)
    child.stdout.close()
    _, status, usage = os.wait4(child.pid, 0)
    reader.wait()
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{model} failed with status {status}")
    return wall, usage.ru_maxrss / 1024
print(f"{'binary model':<14}{'wall (s)':>10}{'peak RSS (MB)':>16}   (medians of {rounds} runs in turns, output through a pipe)")
for stem in ["stl1m", "stl8m"]:
    walls = {"ply": [], "stl": []}
    peaks = {"ply": [], "stl": []}
    ratios = []
    for r in range(rounds):
        for kind in (["ply", "stl"] if r % 2 == 0 else ["stl", "ply"]):
            wall, peak = run(f"{stem}.{kind}")
            walls[kind].append(wall)
            peaks[kind].append(peak)
        ratios.append(walls["stl"][-1] / walls["ply"][-1])
    for kind in ["ply", "stl"]:
        print(f"{stem + '.' + kind:<14}{statistics.median(walls[kind]):>10.2f}{statistics.median(peaks[kind]):>16.1f}")
    ratio = statistics.median(ratios)
    print(f"STL / PLY ({stem[3:]}): time {ratio:.2f} (goal <= 2.00: {'met' if ratio <= 2 else 'MISSED'})")
PY
