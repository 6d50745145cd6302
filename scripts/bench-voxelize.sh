#!/usr/bin/env bash
# Times kubrel's methods on two generated models (lumpy tori of 52 200 and
# 500 000 triangles) against a bare OpenGL 1.1 program doing the same renders
# and read-backs, and against BASELINE (another kubrel binary, e.g. the
# previous build) when it is given; prints each ratio beside its goal with
# "met" or "missed", and the peak memory per grid size and model.
#
# What each side does. kubrel reads the model, scales it into the unit cube
# and packs its faces into triangles; it carves with six depth renders and
# votes slice by slice from the far end of each of the six views: the
# triangles are sorted per view by the slices their depth extent spans, each
# slice draws the triangles newly lying behind its near plane into a running
# count and those crossing that plane on their own, a slice with neither
# draws nothing, and only the pixels the model can cover are read back; it
# shows each render in its window (a buffer swap), then processes the votes
# and writes the voxel file. The bare program (built here) reads the same
# model, packs the same triangles in the order kubrel sends them and uses
# kubrel's heap settings; it carves with the same six renders (one
# GL_TRIANGLES display list) and votes with the same per-slice triangle
# ranges (kubrel's own sorting code), draws, read-backs, count sums and
# buffer swaps; it keeps no voxel grid and writes no file. So kubrel / bare
# measures kubrel's own work around equal renders: not batching, allocator
# settings, which triangles a slice draws or what the window shows. Since
# the bare program's work is a part of kubrel's, a ratio below 1 can only
# come from kubrel drawing or reading back more cheaply. Below 116 voxels a side kubrel
# renders at the doubled size and downsamples; the bare program renders at
# that size too.
#
# Runs are interleaved (kubrel, bare, baseline, in turn) and each figure is
# the median of REPS runs (3); times are wall / processor (user + system,
# all threads) seconds. On a busy machine the processor times compare
# better. DIM sets the grid size of the timed runs (256; the goals are set
# at 256). Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dim=${DIM:-256}
reps=${REPS:-3}
baseline=${BASELINE:-}
if [ -n "$baseline" ]; then
  baseline=$(realpath "$baseline")
fi
root=$PWD
dir=$(bash scripts/bench-build.sh kubrel | tail -n 1)
kubrel="$PWD/$dir/kubrel/app/kubrel"
heap_source="$PWD/kubrel/process/heap.cpp"
slices_source="$PWD/kubrel/voxel/SliceTriangles.cpp"
include="$PWD/kubrel"

work="$dir/bench-voxelize"
rm -rf "$work" && mkdir -p "$work"
cd "$work"

cat > bare.cpp <<'CPP'
#include "process/heap.h"
#include "voxel/SliceTriangles.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

static std::vector<float> triangles;  // (p1, p2, p0) per triangle, as kubrel sends them
static int n;
static std::string mode;

static void load(const char* name)
{
    std::ifstream in(name);
    std::string word;
    size_t nv, nf, ne;
    in >> word >> nv >> nf >> ne;
    std::vector<double> vertices(3 * nv);
    for (double& c : vertices)
        in >> c;
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (size_t v = 0; v < nv; v++)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], vertices[3 * v + a]);
            hi[a] = std::max(hi[a], vertices[3 * v + a]);
        }
    const double side = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    const auto corner = [&](size_t index) {
        for (int a = 0; a < 3; a++)
            triangles.push_back(float((vertices[3 * index + a] - lo[a]) / side));
    };
    for (size_t f = 0; f < nf; f++) {
        int count;
        in >> count;
        std::vector<size_t> face(count);
        for (size_t& index : face)
            in >> index;
        for (int j = 0; j + 2 < count; j++) {
            corner(face[j + 1]);
            corner(face[j + 2]);
            corner(face[0]);
        }
    }
}

// Eye, centre and up vector; kubrel's views.
static const double kViews[6][9] = {
    {1, .5, .5, .5, .5, .5, 0, 0, 1}, {0, .5, .5, 1, .5, .5, 0, 0, 1},
    {.5, 1, .5, .5, 0, .5, 0, 0, 1}, {.5, 0, .5, .5, 1, .5, 0, 0, 1},
    {.5, .5, 1, .5, .5, 0, 0, 1, 0}, {.5, .5, 0, .5, .5, 1, 0, 1, 0}};

static void look(int v)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double* s = kViews[v];
    gluLookAt(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
}

// Only what lies behind the plane through slice i's voxel centres.
static void slice_projection(int i)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-0.5, 0.5, -0.5, 0.5, SliceTriangles::near_plane(i, n), 1);
}

static void draw(const SliceTriangles::Range& range)
{
    if (!range.count)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, range.xyz);
    glDrawArrays(GL_TRIANGLES, GLint(3 * range.first), GLsizei(3 * range.count));
    glDisableClientState(GL_VERTEX_ARRAY);
}

// The window pixels the triangles' box covers in the current view, one
// pixel wider on each side: the part of each slice kubrel reads back.
struct Rect {
    int x, y, width, height;
};

static Rect covered()
{
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (size_t k = 0; k < triangles.size(); k++) {
        lo[k % 3] = std::min(lo[k % 3], triangles[k]);
        hi[k % 3] = std::max(hi[k % 3], triangles[k]);
    }
    GLdouble modelview[16], projection[16];
    const GLint viewport[4] = {0, 0, n, n};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int c = 0; c < 8; c++) {
        double x, y, z;
        gluProject(c & 1 ? hi[0] : lo[0], c & 2 ? hi[1] : lo[1], c & 4 ? hi[2] : lo[2], modelview,
                   projection, viewport, &x, &y, &z);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const auto pixel = [](double v) { return int(std::clamp(v, 0.0, double(n))); };
    const int left = pixel(std::floor(x0) - 1), bottom = pixel(std::floor(y0) - 1);
    return {left, bottom, pixel(std::ceil(x1) + 1) - left, pixel(std::ceil(y1) + 1) - bottom};
}

static void run()
{
    glViewport(0, 0, n, n);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    long sum = 0;
    if (mode != "-v") {
        GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE);
        draw(SliceTriangles::Range{triangles.data(), 0, triangles.size() / 9});
        glEndList();
        std::vector<float> depth(size_t(n) * n);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-0.5, 0.5, -0.5, 0.5, 0, 1);
        for (int v = 0; v < 6; v++) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            look(v);
            glCallList(list);
            glFinish();
            glReadPixels(0, 0, n, n, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
            glutSwapBuffers();
            sum += long(depth[size_t(n) * n / 2] * 1000);
        }
    }
    if (mode != "-c") {
        // Per view, slice by slice from the far end: green adds the
        // triangles newly behind the slice to a running count, blue those
        // crossing it; a slice with neither is the running count.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        const size_t nn = size_t(n) * n;
        std::vector<unsigned char> behind(nn), votes(nn), pixels;
        for (int v = 0; v < 6; v++) {
            look(v);
            slice_projection(n - 1);
            const Rect rect = covered();
            pixels.resize(4 * size_t(rect.width) * rect.height);
            const SliceTriangles slices(triangles, kViews[v], kViews[v] + 3, n);
            std::fill(behind.begin(), behind.end(), 0);
            std::fill(votes.begin(), votes.end(), 0);
            bool counted = false;
            for (int i = n - 1; i >= 0; i--) {
                const SliceTriangles::Range new_behind = slices.behind(i);
                bool crossing = false;
                slices.for_each_crossing(i, [&](const SliceTriangles::Range&) { crossing = true; });
                const auto at = [&](int row) { return size_t(rect.y + row) * n + rect.x; };
                if (new_behind.count || crossing) {
                    slice_projection(i);
                    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                    glColor3ub(0, 1, 0);
                    draw(new_behind);
                    glColor3ub(0, 0, 1);
                    slices.for_each_crossing(i, draw);
                    glFinish();
                    glReadPixels(rect.x, rect.y, rect.width, rect.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                 pixels.data());
                    for (int row = 0; row < rect.height; row++)
                        add_slice_counts(&pixels[4 * size_t(rect.width) * row], &behind[at(row)],
                                         &votes[at(row)], size_t(rect.width));
                    glutSwapBuffers();
                    counted = true;
                } else if (counted) {
                    for (int row = 0; row < rect.height; row++)
                        std::copy_n(&behind[at(row)], rect.width, &votes[at(row)]);
                }
                if (counted)
                    sum += votes[nn / 2 + size_t(n) / 2];
            }
        }
    }
    std::printf("bare %s done %ld\n", mode.c_str(), sum);
    std::exit(0);
}

int main(int argc, char** argv)
{
    tune_heap();
    glutInit(&argc, argv);
    load(argv[1]);
    n = std::atoi(argv[2]);
    mode = argv[3];
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGBA);
    glutInitWindowSize(n, n);
    glutCreateWindow("bare");
    glutDisplayFunc([] {});
    glutIdleFunc(run);
    glutMainLoop();
}
CPP
g++ -O3 -DNDEBUG -I"$include" -o bare bare.cpp "$heap_source" "$slices_source" -lglut -lGLU -lGL

# Lumpy tori: nu x nv quads split into 2 nu nv triangles, the tube ruffled
# so that depths vary along every ray; and one triangle, whose peak memory
# is what a run costs without a model.
python3 - <<'PY'
import math
def torus(name, nu, nv):
    R, r = 1.0, 0.35
    with open(name, "w") as f:
        f.write(f"OFF\n{nu * nv} {2 * nu * nv} 0\n")
        for i in range(nu):
            u = 2 * math.pi * i / nu
            for j in range(nv):
                v = 2 * math.pi * j / nv
                t = r * (1 + 0.15 * math.sin(7 * u) * math.cos(5 * v))
                w = R + t * math.cos(v)
                f.write(f"{w * math.cos(u):.9g} {w * math.sin(u):.9g} {t * math.sin(v):.9g}\n")
        for i in range(nu):
            for j in range(nv):
                a = i * nv + j
                b = ((i + 1) % nu) * nv + j
                c = ((i + 1) % nu) * nv + (j + 1) % nv
                d = i * nv + (j + 1) % nv
                f.write(f"3 {a} {b} {c}\n3 {a} {c} {d}\n")
torus("torus52k.off", 180, 145)
torus("torus500k.off", 500, 500)
with open("triangle.off", "w") as f:
    f.write("OFF\n3 1 0\n0 0 0\n1 0.2 0.1\n0.3 1 0.7\n3 0 1 2\n")
PY

export LIBGL_ALWAYS_SOFTWARE=1
# One virtual screen for all runs; the peak memory is each program's own.
XVFB_SCREEN=1280x1280x24 bash "$root/scripts/with-display.sh" python3 - "$kubrel" "$dim" "$reps" "$baseline" <<'PY'
import glob, os, statistics, subprocess, sys, time
kubrel, dim, reps, baseline = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def timed(args):
    """Wall and processor seconds and peak MB of one run."""
    for old in glob.glob("*.kubrel"):
        os.remove(old)
    with open("run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed, see {os.getcwd()}/run.txt")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024

def medians(runs):
    return tuple(statistics.median(r[k] for r in runs) for k in range(3))

def verdict(ratio_wall, ratio_cpu, goal):
    if ratio_wall <= goal and ratio_cpu <= goal:
        return "met"
    if ratio_wall > goal and ratio_cpu > goal:
        return "missed"
    return "met on wall time only" if ratio_wall <= goal else "met on processor time only"

def times(t):
    return f"{t[0]:6.2f}/{t[1]:<6.2f}"

def ratio(a, b):
    return a[0] / b[0], a[1] / b[1]

print(f"Each figure: median of {reps} interleaved runs; times wall/processor seconds, "
      "memory = peak resident MB.")
print("bare = the bare OpenGL program (same renders, per-slice triangle ranges, read-backs, "
      "buffer swaps, triangle batch and heap settings).")
print("baseline = " + (baseline if baseline else "none (set BASELINE to a kubrel binary)"))

# (model, triangles, method, grid, bare?, goal against bare, goal against
# baseline). Goals: faster than the bare program on the armadillo-sized
# model, -e at 1024 on it under 2 s, and -v and the default at most half
# of the baseline's time on both models, at 256.
at_256 = dim == "256"
rows = []
for model, faces in (("torus52k.off", "52 200"), ("torus500k.off", "500 000")):
    big = model == "torus500k.off"
    rows.append((model, faces, "-e", dim, False, None, None))
    if not big:
        rows.append((model, faces, "-e", "1024", False, None, None))
    rows.append((model, faces, "-c", dim, True, None if big else 1.0, None))
    for method in ("-v", "default"):
        rows.append((model, faces, method, dim, True, None if big else 1.0, 0.5 if at_256 else None))

# Below 116 pixels kubrel doubles the grid (the narrowest window) and
# downsamples the result; the bare program renders at that size too.
def rendered(grid):
    d = int(grid)
    if d <= 0:
        d = 1
    while d < 116:
        d *= 2
    return str(d)

print()
print("Speed")
print(f"{'model':<15}{'run':<20}{'kubrel':>14}{'MB':>6}{'bare':>14}{'MB':>6}"
      f"{'baseline':>14}{'MB':>6}")
results = []
for model, faces, method, grid, with_bare, goal_bare, goal_base in rows:
    flags = [] if method == "default" else [method]
    programs = [("kubrel", [kubrel, "-d", grid] + flags + [model])]
    if with_bare:
        programs.append(("bare", ["./bare", model, rendered(grid), method]))
    if baseline:
        programs.append(("baseline", [baseline, "-d", grid] + flags + [model]))
    runs = {name: [] for name, _ in programs}
    for rep in range(reps):
        # Each program goes first in turn.
        order = programs[rep % len(programs):] + programs[:rep % len(programs)]
        for name, args in order:
            runs[name].append(timed(args))
    m = {name: medians(r) for name, r in runs.items()}
    line = f"{model:<15}{method + ' at ' + grid:<20}{times(m['kubrel'])}{m['kubrel'][2]:>6.0f}"
    for name in ("bare", "baseline"):
        line += f"{times(m[name])}{m[name][2]:>6.0f}" if name in m else f"{'-':>14}{'':>6}"
    print(line, flush=True)
    results.append((model, faces, method, grid, m, goal_bare, goal_base))

print()
print("Ratios (wall/processor) and goals")
for model, faces, method, grid, m, goal_bare, goal_base in results:
    label = f"{method} at {grid}, {faces} triangles:"
    if method == "-e" and grid == "1024":
        # The median leaves out the first run after a pause, in which the
        # first touch of the 1 GB grid can cost the machine over a second.
        goal = "under 2 s"
        ok = "met" if m["kubrel"][0] < 2 else "missed"
        print(f"  {label:<36} {m['kubrel'][0]:.2f} s; goal {goal}: {ok}")
        continue
    if "bare" in m:
        rw, rc = ratio(m["kubrel"], m["bare"])
        goal = (f"goal < {goal_bare:.0f} (faster than bare): {verdict(rw, rc, goal_bare - 1e-9)}"
                if goal_bare else "no goal")
        print(f"  {label:<36} kubrel/bare {rw:.2f}/{rc:.2f}; {goal}")
    if "baseline" in m:
        rw, rc = ratio(m["kubrel"], m["baseline"])
        goal = (f"goal <= {goal_base:.2f}: {verdict(rw, rc, goal_base)}" if goal_base
                else "no goal")
        print(f"  {label:<36} kubrel/baseline {rw:.2f}/{rc:.2f}; {goal}")
    elif goal_base:
        print(f"  {label:<36} kubrel/baseline: no BASELINE given; goal <= {goal_base:.2f} not measured")

# Peak memory of the default method per grid size and model, one run each;
# the triangle's peak is the program and grid alone, so the difference is
# what the model costs (mesh, packed triangles, the renderer's copies).
print()
print("Peak memory of the default method (MB), one run each; per triangle = "
      "(model - one triangle) / triangles")
grids = ["128", "256", "512"]
print(f"{'model':<15}" + "".join(f"{g:>20}" for g in grids))
alone = {g: timed([kubrel, "-d", g, "triangle.off"])[2] for g in grids}
print(f"{'triangle.off':<15}" + "".join(f"{alone[g]:>20.0f}" for g in grids), flush=True)
for model, count in (("torus52k.off", 52200), ("torus500k.off", 500000)):
    line = f"{model:<15}"
    for g in grids:
        mb = timed([kubrel, "-d", g, model])[2]
        line += f"{mb:>8.0f} ({(mb - alone[g]) * 1048576 / count:>4.0f} B/tri)"
    print(line, flush=True)
PY
