#!/usr/bin/env bash
# Loads one generated closed mesh (a torus of quads split into triangles)
# written in six formats (binary PLY, binary STL, ASCII STL, OBJ, OFF, VRML
# 2.0) with "kubrel -e -d 64" under a 4 GiB address-space cap, one run after
# another, and prints three tables:
#   1. TRIANGLES (default 6000000) in each format: processor time and peak memory
#      (medians of ROUNDS rounds in turns, default 3) and their ratios to
#      binary PLY; goal, at most 1.25x its memory and 1.5x its time.
#   2. 1 M and 2 M triangles in each format under "prlimit --as" from 768 MiB
#      to 4 GiB in steps of 256 MiB (SWEEP=0 leaves it out): the limits where
#      it loads and where it fails; goal, no failure above a limit where it
#      loads, and every failure is "Error: out of memory" with status 1.
#      GL_SWEEP=1 adds the same for the OpenGL path (no -e) under Xvfb with
#      the software renderer.
#   3. Binary PLY of TRIANGLES against OLD_KUBREL (a build from before the
#      geometry weighing, made by hand; the row is left out without it), in
#      turns (ROUNDS): goal, no slower.
# The models are written under the bench build folder and the big ones are
# deleted at the end. Not part of the test suite; run one benchmark at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=$(bash scripts/bench-build.sh kubrel | tail -n 1)
kubrel="${KUBREL:-$PWD/$dir/kubrel/app/kubrel}"
work="$dir/bench-formats"
rm -rf "$work" && mkdir -p "$work"
cd "$work"

cat > gen.py <<'PY'
# gen.py FORMAT TRIANGLES PATH: a torus of 3n x n quads, 6 n^2 triangles.
import array, math, struct, sys
fmt, wanted, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
nv = max(3, round(math.sqrt(wanted / 6)))
nu = 3 * nv
xyz = array.array("f")
for i in range(nu):
    u = 2 * math.pi * i / nu
    for j in range(nv):
        v = 2 * math.pi * j / nv
        ring = 1 + 0.3 * math.cos(v)
        xyz.extend((ring * math.cos(u), ring * math.sin(u), 0.3 * math.sin(v)))
nr_points, nr_faces = nu * nv, 2 * nu * nv
def rows():
    # The triangles of one ring of quads at a time, as flat index lists.
    for i in range(nu):
        i2 = (i + 1) % nu
        row = []
        for j in range(nv):
            j2 = (j + 1) % nv
            a, b, c, d = i * nv + j, i2 * nv + j, i2 * nv + j2, i * nv + j2
            row += (a, b, c, a, c, d)
        yield row
def text_points():
    return [f"{xyz[3 * k]:.6f} {xyz[3 * k + 1]:.6f} {xyz[3 * k + 2]:.6f}" for k in range(nr_points)]
with open(path, "wb") as f:
    if fmt == "ply":
        f.write((f"ply\nformat binary_little_endian 1.0\nelement vertex {nr_points}\nproperty float x\n"
                 f"property float y\nproperty float z\nelement face {nr_faces}\n"
                 "property list uchar int vertex_indices\nend_header\n").encode())
        f.write(xyz.tobytes())
        for row in rows():
            f.write(struct.pack("<" + "B3i" * (len(row) // 3), *[x for t in range(0, len(row), 3)
                                                                  for x in (3, row[t], row[t + 1], row[t + 2])]))
    elif fmt == "stlb":
        f.write(b"\0" * 80 + struct.pack("<I", nr_faces))
        record = struct.Struct("<12fH")
        for row in rows():
            out = bytearray()
            for t in range(0, len(row), 3):
                a, b, c = row[t] * 3, row[t + 1] * 3, row[t + 2] * 3
                out += record.pack(0, 0, 0, *xyz[a:a + 3], *xyz[b:b + 3], *xyz[c:c + 3], 0)
            f.write(out)
    else:
        p = text_points()
        if fmt == "stla":
            f.write(b"solid torus\n")
            for row in rows():
                f.write("".join(f"facet normal 0 0 0\n outer loop\n  vertex {p[row[t]]}\n  vertex {p[row[t + 1]]}\n"
                                f"  vertex {p[row[t + 2]]}\n endloop\nendfacet\n"
                                for t in range(0, len(row), 3)).encode())
            f.write(b"endsolid torus\n")
        elif fmt == "obj":
            f.write("".join(f"v {s}\n" for s in p).encode())
            for row in rows():
                f.write("".join(f"f {row[t] + 1} {row[t + 1] + 1} {row[t + 2] + 1}\n"
                                for t in range(0, len(row), 3)).encode())
        elif fmt == "off":
            f.write(f"OFF\n{nr_points} {nr_faces} 0\n".encode())
            f.write("".join(f"{s}\n" for s in p).encode())
            for row in rows():
                f.write("".join(f"3 {row[t]} {row[t + 1]} {row[t + 2]}\n" for t in range(0, len(row), 3)).encode())
        elif fmt == "wrl":
            f.write(b"#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n  coord Coordinate { point [\n")
            f.write("".join(f"    {s},\n" for s in p).encode())
            f.write(b"  ] }\n  coordIndex [\n")
            for row in rows():
                f.write("".join(f"    {row[t]}, {row[t + 1]}, {row[t + 2]}, -1,\n"
                                for t in range(0, len(row), 3)).encode())
            f.write(b"  ]\n} }\n")
PY

cat > run.py <<'PY'
# Runs one kubrel and reports (status, seconds, peak MB, last lines). The
# seconds are processor time (user and system): the machine is shared, and
# wall time then says more about the neighbours than about the program.
import os, resource, subprocess
def run(kubrel, model, limit_bytes, gl=False):
    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (limit_bytes, limit_bytes))
    for old in os.listdir("."):
        if old.endswith(".kubrel"):
            os.remove(old)
    command = [kubrel, "-d", "64", model] if gl else [kubrel, "-e", "-d", "64", model]
    env = dict(os.environ)
    if gl:
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=cap, env=env)
    # Only the end of what it prints is kept: STL prints a line per corner.
    tail = b""
    while True:
        chunk = child.stdout.read(1 << 20)
        if not chunk:
            break
        tail = (tail + chunk)[-4096:]
    _, status, usage = os.wait4(child.pid, 0)
    return status, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024, tail.decode(errors="replace")
def outcome(status, tail):
    if os.WIFSIGNALED(status):
        return f"signal {os.WTERMSIG(status)}"
    code = os.WEXITSTATUS(status)
    if code == 0:
        return "loads"
    if code == 1 and "\nError: out of memory\n" in "\n" + tail:
        return "out of memory"
    return f"status {code}"
PY

formats=(ply stlb stla obj off wrl)
ext() { case $1 in stlb|stla) echo stl ;; *) echo "$1" ;; esac; }
triangles=${TRIANGLES:-6000000}

echo "== $triangles triangles, kubrel -e -d 64 under a 4 GiB address-space cap (medians of ${ROUNDS:-3} rounds in turns)"
for f in "${formats[@]}"; do
  python3 gen.py "$f" "$triangles" "big-$f.$(ext "$f")"
done
python3 - "$kubrel" "${ROUNDS:-3}" "${formats[@]}" <<'PY'
import statistics, sys
from run import run, outcome
kubrel, formats = sys.argv[1], sys.argv[3:]
ext = {"stlb": "stl", "stla": "stl"}
# Rounds in turns, each starting at another format, and the medians: one
# run each said more about the neighbours of the moment than the formats.
rounds = int(sys.argv[2])
runs = {f: [] for f in formats}
for r in range(rounds):
    for f in formats[r % len(formats):] + formats[:r % len(formats)]:
        status, cpu, peak, tail = run(kubrel, f"big-{f}.{ext.get(f, f)}", 4 << 30)
        runs[f].append((outcome(status, tail), cpu, peak))
rows = {}
for f, done in runs.items():
    failed = [result for result, _, _ in done if result != "loads"]
    rows[f] = (failed[0] if failed else "loads", statistics.median(c for _, c, _ in done),
               statistics.median(p for _, _, p in done))
base = rows["ply"]
print(f"{'format':<8}{'result':>15}{'cpu (s)':>10}{'peak (MB)':>11}{'time/PLY':>10}{'memory/PLY':>12}   goal <= 1.5x, 1.25x")
for f in formats:
    result, cpu, peak = rows[f]
    tr, mr = cpu / base[1], peak / base[2]
    met = result == "loads" and tr <= 1.5 and mr <= 1.25
    print(f"{f:<8}{result:>15}{cpu:>10.2f}{peak:>11.0f}{tr:>10.2f}{mr:>12.2f}   {'met' if met else 'MISSED'}")
PY

if [ -n "${OLD_KUBREL:-}" ]; then
  echo "== binary PLY, $triangles triangles, against $OLD_KUBREL (medians of ${ROUNDS:-3} runs in turns)"
  python3 - "$kubrel" "$OLD_KUBREL" "${ROUNDS:-3}" <<'PY'
import statistics, sys
from run import run, outcome
new, old, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
cpus = {new: [], old: []}
peaks = {new: [], old: []}
for r in range(rounds):
    for program in ([new, old] if r % 2 == 0 else [old, new]):
        status, cpu, peak, tail = run(program, "big-ply.ply", 4 << 30)
        if outcome(status, tail) != "loads":
            sys.exit(f"{program}: {outcome(status, tail)}")
        cpus[program].append(cpu)
        peaks[program].append(peak)
for name, program in (("this build", new), ("old build", old)):
    print(f"{name:<12}{statistics.median(cpus[program]):>10.2f} s{statistics.median(peaks[program]):>10.0f} MB")
ratio = statistics.median(cpus[new]) / statistics.median(cpus[old])
print(f"this / old: time {ratio:.2f} (goal <= 1.00: {'met' if ratio <= 1.0 else 'MISSED'})")
PY
fi
rm -f big-*

if [ "${SWEEP:-1}" = 1 ]; then
  echo "== prlimit --as 768 MiB .. 4 GiB in 256 MiB steps"
  for n in 1000000 2000000; do
    for f in "${formats[@]}"; do
      python3 gen.py "$f" "$n" "sweep-$n-$f.$(ext "$f")"
    done
  done
  python3 - "$kubrel" "${GL_SWEEP:-0}" "${formats[@]}" <<'PY'
import sys
from run import run, outcome
kubrel, gl_sweep, formats = sys.argv[1], sys.argv[2] == "1", sys.argv[3:]
ext = {"stlb": "stl", "stla": "stl"}
limits = list(range(768, 4096 + 1, 256))
print(f"{'path':<5}{'model':<12}  limits (MiB) where it loads / fails; goal: no failure above a load, failures clean")
for gl in ([False, True] if gl_sweep else [False]):
    for n in (1000000, 2000000):
        for f in formats:
            results = [outcome(*run(kubrel, f"sweep-{n}-{f}.{ext.get(f, f)}", m << 20, gl)[::3]) for m in limits]
            loads = [m for m, r in zip(limits, results) if r == "loads"]
            fails = [(m, r) for m, r in zip(limits, results) if r != "loads"]
            monotone = not loads or all(m < loads[0] for m, _ in fails)
            clean = all(r == "out of memory" for _, r in fails)
            fail_text = ",".join(f"{m}" + ("" if r == "out of memory" else f"({r})") for m, r in fails) or "-"
            load_text = f"{loads[0]}..{loads[-1]}" if loads else "-"
            print(f"{'gl' if gl else '-e':<5}{f'{n // 1000000}M {f}':<12}  loads {load_text:<11} fails {fail_text:<30}"
                  f" {'met' if monotone and clean else 'MISSED'}")
PY
  rm -f sweep-*
fi
