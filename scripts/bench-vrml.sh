#!/usr/bin/env bash
# Loads one generated mesh of one million triangles written as a VRML 2.0
# IndexedFaceSet and as OFF, each voxelized by the exact method at a tiny
# size so that loading dominates, in turns (ROUNDS, default 3), and prints the
# median wall time and peak memory of both and their ratios (VRML over OFF).
# Goal: loading VRML within 2x of OFF's time (the line says met or missed).
# Then two small scenes that multiply (22 prototypes, each making the one
# before twice, with an empty Group or one triangle at the leaf) must be
# refused within 10 s and 1 GiB; each runs once under a 6 GB address-space
# cap and a 120 s timeout.
# Then one row per kind of small scene that multiplies what it writes
# (Extrusion, Inline fan-out, prototype defaults, USE of geometry, Sphere,
# ElevationGrid, VRML 1.0 Spheres) or does work that makes little geometry
# (lists walked at every use, nodes visited, prototype bodies read per
# instance, grid columns each triangle tests, Inlines in prototypes, list
# defaults handed to instances, strings and node texts copied through nested
# prototypes, VRML 1.0 warnings and lines), each run once by "kubrel -e -d 64" under
# an 8 GiB address-space cap and a TIMEOUT (default 60 s): goal, refused or
# voxelized within 10 s and 1 GiB. Then honest models of large polygons (a
# disc fanned from its centre, an Extrusion with a large flat cap, a 256-gon
# cylinder, 8 plates of 1000-gons, a few large polygons as OBJ and PLY), each
# by "kubrel -e" at 256 and 1024 under the same cap and a timeout of
# HONEST_TIMEOUT (default 600 s): goal, voxelized. Last, a mesh of TRIANGLES (default
# 8000000) written out in VRML 2.0 and as OBJ: goal, VRML's peak memory at
# most 1.25x OBJ's. KUBREL names another build of the program to measure
# (default: this tree's Release build). Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(bash scripts/bench-build.sh kubrel | tail -n 1)
kubrel="${KUBREL:-$PWD/$dir/kubrel/app/kubrel}"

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

# The small scenes, each in a folder of its own with the files it includes.
python3 - <<'PY'
import os
def scene(name, text, files=None, header="#VRML V2.0 utf8\n"):
    os.makedirs(name, exist_ok=True)
    with open(f"{name}/scene.wrl", "w") as f:
        f.write(header + text)
    for file, content in (files or {}).items():
        with open(f"{name}/{file}", "w") as f:
            f.write(content)
def extrusion(spine, section, short=False):
    spine_text = ("," if short else ", ").join("0 0 0" if short else f"0 {i} 0" for i in range(spine))
    section_text = ("," if short else ", ").join("0 0" if short else f"{i % 97} {i % 89}" for i in range(section))
    return f"Shape {{ geometry Extrusion {{ spine [ {spine_text} ] crossSection [ {section_text} ] }} }}\n"
scene("extrusion-1580", extrusion(1580, 1580))
scene("extrusion-3000", extrusion(3000, 3000))
scene("extrusion-5000x2000", extrusion(5000, 2000))
scene("extrusion-6000-short", extrusion(6000, 6000, short=True))
# 24 KB of faces at the leaf of the fan-out.
leaf = ("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 1 1 1 ] } coordIndex [ " +
        "0 1 2 -1 1 2 3 -1 " * 1500 + "] } }\n")
files = {"f6.wrl": "#VRML V2.0 utf8\n" + leaf}
for i in range(5, 0, -1):
    files[f"f{i}.wrl"] = "#VRML V2.0 utf8\n" + f"Inline {{ url \"f{i + 1}.wrl\" }}\n" * 10
scene("inline-10-of-6", 'Inline { url "f1.wrl" }\n', files)
files = {"g16.wrl": "#VRML V2.0 utf8\n" + leaf}
for i in range(15, 0, -1):
    files[f"g{i}.wrl"] = "#VRML V2.0 utf8\n" + f"Inline {{ url \"g{i + 1}.wrl\" }}\n" * 4
scene("inline-4-of-16", 'Inline { url "g1.wrl" }\n', files)
floats = " ".join(f"{i % 10}.5" for i in range(6000))
triangle = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ] } }"
scene("proto-6000-floats", f"PROTO P [ field MFFloat f [ {floats} ] ] {{ {triangle} }}\n" + "P { }\n" * 12000)
indices = "0 1 2 -1 " * 1500
face_proto = (f"PROTO P [ field MFInt32 idx [ {indices}] ] {{ Shape {{ geometry IndexedFaceSet {{ "
              "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex IS idx } } }\n")
scene("proto-coordindex", face_proto + "P { }\n" * 12000)
scene("externproto-6000-ints", 'EXTERNPROTO P [ field MFInt32 idx ] "lib.wrl"\n' + "P { }\n" * 3000,
      {"lib.wrl": "#VRML V2.0 utf8\n" + face_proto})
polygon = " ".join(str(i % 3) for i in range(25000))
scene("use-polygon-64", "DEF F Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
      f"coordIndex [ {polygon} ] }} }}\n" + "USE F\n" * 63)
def doubling(levels):
    text = "DEF B0 Shape { geometry Box { } }\n"
    for i in range(1, levels + 1):
        text += f"DEF B{i} Group {{ children [ USE B{i - 1} USE B{i - 1} ] }}\n"
    return text
scene("use-boxes-16384", doubling(14))
scene("use-boxes-131072", doubling(17))
scene("sphere-1380", "DEF S Shape { geometry Sphere { } }\n" + "USE S\n" * 1379)
heights = " ".join(str(i % 7) for i in range(3000 * 3000))
scene("elevation-3000", f"Shape {{ geometry ElevationGrid {{ xDimension 3000 zDimension 3000 height [ {heights} ] }} }}\n")
scene("vrml1-7000-spheres", "Sphere{}\n" * 7000, header="#VRML V1.0 ascii\n")
# Work that makes little geometry: lists walked at every use, nodes visited,
# prototype bodies read per instance, grid columns tested per triangle.
def doubled(leaf, levels, name="D"):
    text = f"DEF {name}0 {leaf}\n"
    for i in range(1, levels + 1):
        text += f"DEF {name}{i} Group {{ children [ USE {name}{i - 1} USE {name}{i - 1} ] }}\n"
    return text
normals = ", ".join(["0 0 1"] * 5000)
scene("unused-normals-2^15", doubled("Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, "
      f"0 1 0 ] }} coordIndex [ 0 1 2 ] normal Normal {{ vector [ {normals} ] }} }} }}", 15))
scene("indices-no-coords-2^20", doubled("Shape { geometry IndexedFaceSet { coordIndex [ " + "0 1 2 -1 " * 900 +
      "] } }", 20))
scene("elevation-0x0-heights", doubled("Shape { geometry ElevationGrid { height [ " + "1 " * 15000 + "] } }", 16))
scene("extrusion-no-section", doubled("Shape { geometry Extrusion { crossSection [ ] scale [ " + "1 1 " * 3000 +
      "] orientation [ " + "0 0 1 0 " * 3000 + "] } }", 14))
scene("empty-groups-2^22", doubled("Group { }", 22))
scene("text-shapes-2^21", doubled('Shape { geometry Text { string "a" } }', 21))
body = " ".join(f"{i % 10}" for i in range(9000))
nested = "PROTO Q [ ] { Shape { geometry ElevationGrid { height [ " + body + " ] } } }\n"
for i in range(1, 6):
    nested += f"PROTO Q{i} [ ] {{ Group {{ children [ " + (f"Q{i - 1 if i > 1 else ''} {{ }} " * 10) + "] } }\n"
scene("proto-body-10^5", nested.replace("Q0", "Q") + "Q5 { }\n")
import random
random.seed(1)
points, faces = [], []
for t in range(1300):
    points += [f"0 0 {random.random():.1f}", f"1 1 {random.random():.1f}", f"1 0 {random.random():.1f}"]
    faces.append(f"{3 * t} {3 * t + 1} {3 * t + 2} -1")
spanning = (f"DEF T0 Shape {{ geometry IndexedFaceSet {{ coord Coordinate {{ point [ {', '.join(points)} ] }} "
            f"coordIndex [ {' '.join(faces)} ] }} }}")
for i in range(1, 9):
    spanning = f"DEF T{i} Group {{ children [ {spanning} USE T{i - 1} ] }}"
scene("cube-spanning-330k", spanning + "\n")
corners = " ".join(f"{i % 3}" for i in range(25000))
scene("polygon-25000-x8", "DEF F Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 1 ] } "
      f"coordIndex [ {corners} ] }} }}\n" + "USE F\n" * 7)
# What prototype instances have alike, shared rather than copied: an Inline
# in a body under 2^15 instances, and list defaults handed to every instance.
inline_leaf = {"leaf.wrl": "#VRML V2.0 utf8\n" + triangle + "\n"}
doubling_inline = "PROTO P0 [ ] { Inline { url \"leaf.wrl\" } }\n" + "".join(
    f"PROTO P{i} [ ] {{ Group {{ children [ P{i - 1} {{ }} P{i - 1} {{ }} ] }} }}\n" for i in range(1, 16))
scene("proto-inline-2^15", doubling_inline + "P15 { }\n", inline_leaf)
for kind, value, count in [("MFString", '"ab" ', 7000), ("MFRotation", "0 0 1 0, ", 4000), ("MFColor", "1 0 0, ", 5000)]:
    scene(f"proto-{kind.lower()}-default", f"PROTO P [ field {kind} v [ {value * count}] ] {{ {triangle} }}\n" +
          "P { }\n" * 4500)
# Strings and node texts copied into 10^5 instances of nested prototypes, each
# given a node so that none shares its body.
def copying(leaf):
    text = leaf + "\n"
    for i in range(1, 6):
        text += (f"PROTO P{i} [ field SFNode n NULL ] {{ Group {{ children [ " +
                 f"P{i - 1} {{ n Group {{ }} }} " * 10 + "] } }\n")
    return text + "P5 { }\n" + triangle + "\n"
long_text = '"' + "a" * 30000 + '"'
scene("proto-sfstring-nested", copying(f"PROTO P0 [ field SFNode n NULL field SFString s {long_text} ] "
                                       "{ WorldInfo { title IS s } }"))
scene("proto-sfnode-nested", copying("PROTO P0 [ field SFNode n NULL field SFNode t "
                                     f"WorldInfo {{ title {long_text} }} ] {{ Group {{ }} }}"))
# VRML 1.0: indices without points, a warning each; nodes not converted, a line each.
scene("vrml1-index-warnings", "IndexedFaceSet { coordIndex [ " + "0, 1, 2, " * 7000 + "] }\n",
      header="#VRML V1.0 ascii\n")
scene("vrml1-unsupported-nodes", "Separator { " + "Material { } " * 4800 + "}\n", header="#VRML V1.0 ascii\n")
PY

python3 - "$kubrel" "${TIMEOUT:-60}" <<'PY'
import os, resource, subprocess, sys, time
kubrel, timeout = sys.argv[1], int(sys.argv[2])
def cap():
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))
rows = ["extrusion-1580", "extrusion-3000", "extrusion-5000x2000", "extrusion-6000-short", "inline-10-of-6",
        "inline-4-of-16", "proto-6000-floats", "proto-coordindex", "externproto-6000-ints", "use-polygon-64",
        "use-boxes-16384", "use-boxes-131072", "sphere-1380", "elevation-3000", "vrml1-7000-spheres",
        "unused-normals-2^15", "indices-no-coords-2^20", "elevation-0x0-heights", "extrusion-no-section",
        "empty-groups-2^22", "text-shapes-2^21", "proto-body-10^5", "cube-spanning-330k", "polygon-25000-x8",
        "proto-inline-2^15", "proto-mfstring-default", "proto-mfrotation-default", "proto-mfcolor-default",
        "proto-sfstring-nested", "proto-sfnode-nested", "vrml1-index-warnings", "vrml1-unsupported-nodes"]
print(f"{'small scene':<24}{'KB':>8}{'end':>12}{'wall (s)':>10}{'peak RSS (MB)':>16}   (goal: <= 10 s and 1024 MB)")
for row in rows:
    size = sum(os.path.getsize(os.path.join(row, f)) for f in os.listdir(row) if f.endswith(".wrl"))
    with open(f"{row}/run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen(["timeout", str(timeout), kubrel, "-e", "-d", "64", "scene.wrl"], cwd=row,
                                 stdout=out, stderr=subprocess.STDOUT, preexec_fn=cap)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    text = open(f"{row}/run.txt", errors="replace").read()
    if code == 124:
        end = "timeout"
    elif code == 0:
        end = "voxelized"
    elif code == 1 and ("the scene is not loaded" in text or "the run is stopped" in text):
        end = "refused"
    else:
        end = f"status {code}"
    peak = usage.ru_maxrss / 1024
    # Status 1 with another message (a scene that converts to no polygons) ends the run as well.
    met = end in ("voxelized", "refused", "status 1") and wall <= 10 and peak <= 1024
    print(f"{row:<24}{size / 1024:>8.0f}{end:>12}{wall:>10.2f}{peak:>16.1f}   {'met' if met else 'MISSED'}")
PY

# Honest models whose faces are large polygons, fanned by the exact method
# from their first corner, each in a folder of its own.
python3 - <<'PY'
import math, os
def model(name, text):
    os.makedirs(name, exist_ok=True)
    with open(f"{name}/{name}", "w") as f:
        f.write(text)
def circle(k, y=0.0):
    return [(math.cos(2 * math.pi * i / k), y, math.sin(2 * math.pi * i / k)) for i in range(k)]
def v(p):
    return f"{p[0]:.6f} {p[1]:.6f} {p[2]:.6f}"
# A disc of 1000 triangles fanned from its centre, slightly tilted.
rim = [(x, 0.1 * z, z) for x, _, z in circle(1000)]
facets = "".join(f"facet normal 0 0 0\n outer loop\n  vertex {v((0, 0, 0))}\n  vertex {v(rim[i])}\n"
                 f"  vertex {v(rim[(i + 1) % 1000])}\n endloop\nendfacet\n" for i in range(1000))
model("fan.stl", "solid fan\n" + facets + "endsolid fan\n")
section = ", ".join(f"{math.cos(2 * math.pi * i / 600):.4f} {math.sin(2 * math.pi * i / 600):.4f}" for i in range(601))
model("cap.wrl", "#VRML V2.0 utf8\nShape { geometry Extrusion { spine [ 0 0 0, 0 0.3 0 ] crossSection [ " + section +
      " ] } }\n")
def prisms(k, bottoms, thickness):
    vertices, faces, base = [], [], 1
    for y in bottoms:
        for at in (y, y + thickness):
            vertices += ["v " + v(p) for p in circle(k, at)]
        faces.append("f " + " ".join(str(base + k - 1 - i) for i in range(k)))
        faces.append("f " + " ".join(str(base + k + i) for i in range(k)))
        faces += [f"f {base + i} {base + (i + 1) % k} {base + k + (i + 1) % k} {base + k + i}" for i in range(k)]
        base += 2 * k
    return "\n".join(vertices + faces) + "\n"
model("cylinder-256.obj", prisms(256, [0], 2))
model("plates-8x1000.obj", prisms(1000, [0.25 * p for p in range(8)], 0.05))
# Four combs of 120 teeth in tilted planes, their first corner at the back.
combs = []
for tilt in (1.0, 0.8, 0.6, 0.4):
    corners = [(0, 0)]
    for t in range(120):
        x0, x1 = (2 * t + 0.5) / 240, (2 * t + 1.5) / 240
        corners += [(x0, 0.05), (x0, 1), (x1, 1), (x1, 0.05)]
    corners.append((1, 0))
    combs.append([(x, tilt * z + (1 - tilt) * x * 0.3, z) for x, z in corners])
points = [p for comb in combs for p in comb]
starts = [sum(len(c) for c in combs[:i]) for i in range(len(combs))]
model("polygons.obj", "".join(f"v {v(p)}\n" for p in points) +
      "".join("f " + " ".join(str(s + i + 1) for i in range(len(c))) + "\n" for s, c in zip(starts, combs)))
model("polygons.ply", f"ply\nformat ascii 1.0\nelement vertex {len(points)}\nproperty float x\nproperty float y\n"
      f"property float z\nelement face {len(combs)}\nproperty list int int vertex_indices\nend_header\n" +
      "".join(v(p) + "\n" for p in points) +
      "".join(f"{len(c)} " + " ".join(str(s + i) for i in range(len(c))) + "\n" for s, c in zip(starts, combs)))
PY

python3 - "$kubrel" "${HONEST_TIMEOUT:-600}" <<'PY'
import os, resource, subprocess, sys, time
kubrel, timeout = sys.argv[1], int(sys.argv[2])
def cap():
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))
print(f"{'honest model':<20}{'KB':>6}{'grid':>6}{'end':>12}{'wall (s)':>10}{'peak RSS (MB)':>16}   (goal: voxelized)")
for model in ["fan.stl", "cap.wrl", "cylinder-256.obj", "plates-8x1000.obj", "polygons.obj", "polygons.ply"]:
    for grid in (256, 1024):
        for old in [f for f in os.listdir(model) if f.endswith(".kubrel")]:
            os.remove(os.path.join(model, old))
        with open(f"{model}/run.txt", "w") as out:
            start = time.monotonic()
            child = subprocess.Popen(["timeout", str(timeout), kubrel, "-e", "-d", str(grid), model], cwd=model,
                                     stdout=out, stderr=subprocess.STDOUT, preexec_fn=cap)
            _, status, usage = os.wait4(child.pid, 0)
            wall = time.monotonic() - start
        code = os.waitstatus_to_exitcode(status)
        text = open(f"{model}/run.txt", errors="replace").read()
        end = ("voxelized" if code == 0 else "timeout" if code == 124 else
               "refused" if "Error: more work" in text else f"status {code}")
        size = os.path.getsize(f"{model}/{model}") / 1024
        print(f"{model:<20}{size:>6.0f}{grid:>6}{end:>12}{wall:>10.2f}{usage.ru_maxrss / 1024:>16.1f}   "
              f"{'met' if end == 'voxelized' else 'MISSED'}")
PY

# A mesh written out: a grid surface of TRIANGLES triangles, as OBJ and as
# one VRML 2.0 IndexedFaceSet.
python3 - "${TRIANGLES:-8000000}" <<'PY'
import math, sys
triangles = int(sys.argv[1])
nu = int(math.sqrt(triangles / 2))
nv = triangles // (2 * nu)
def points():
    for i in range(nu + 1):
        yield "".join(f"{i / nu:.6g} {j / nv:.6g} {((i * 7 + j * 13) % 17) / 170.0:.4g}\n" for j in range(nv + 1))
def faces(base, end):
    for i in range(nu):
        row = []
        for j in range(nv):
            a = i * (nv + 1) + j + base
            b = a + nv + 1
            row.append(f"{a} {b} {b + 1}{end}{a} {b + 1} {a + 1}{end}")
        yield "".join(row)
with open("large.obj", "w") as f:
    for line in points():
        f.write("".join("v " + p + "\n" for p in line.splitlines()))
    for line in faces(1, "\n"):
        f.write("".join("f " + t + "\n" for t in line.splitlines()))
with open("large.wrl", "w") as f:
    f.write("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n  coord Coordinate { point [\n")
    for line in points():
        f.write(line.replace("\n", ",\n"))
    f.write("  ] }\n  coordIndex [\n")
    for line in faces(0, " -1,\n"):
        f.write(line)
    f.write("  ]\n} }\n")
print(f"large mesh: {2 * nu * nv} triangles, {(nu + 1) * (nv + 1)} vertices")
PY

python3 - "$kubrel" <<'PY'
import os, resource, subprocess, sys, time
kubrel = sys.argv[1]
def cap():
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))
peaks = {}
print(f"{'written out':<14}{'MB':>8}{'end':>12}{'wall (s)':>10}{'peak RSS (MB)':>16}")
for model in ["large.obj", "large.wrl"]:
    with open("run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen([kubrel, "-e", "-d", "64", model], stdout=out, stderr=subprocess.STDOUT,
                                 preexec_fn=cap)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    peaks[model] = usage.ru_maxrss / 1024
    end = "voxelized" if code == 0 else f"status {code}"
    print(f"{model:<14}{os.path.getsize(model) / 2**20:>8.0f}{end:>12}{wall:>10.2f}{peaks[model]:>16.1f}")
ratio = peaks["large.wrl"] / peaks["large.obj"]
print(f"VRML / OBJ peak memory {ratio:.2f} (goal <= 1.25: {'met' if ratio <= 1.25 else 'MISSED'})")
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
