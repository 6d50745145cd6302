#!/usr/bin/env bash
# Voxelizes a generated model of about 52 000 triangles (a lumpy torus) with
# kubrel's exact method, carving, voting and the default (both) at 256 (the
# exact method also at 1024), and runs the same renders and read-backs in a
# bare OpenGL 1.1 program (built here) that sends one GL_POLYGON per face from
# a display list. Prints wall and processor times (user + system, all
# threads), peak memory and the ratios kubrel / bare program, all measured in
# this run under Mesa's software renderer; on a busy machine the processor
# times compare better than the wall times.
# DIM sets the grid size (256); BASELINE names another kubrel binary to time
# beside this one (its ratio to this build is printed too). Not part of the
# test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

dim=${DIM:-256}
dir=$(bash scripts/build.sh | tail -n 1)
kubrel="$PWD/$dir/kubrel/app/kubrel"
baseline=${BASELINE:-}

work="$dir/bench-voxelize"
rm -rf "$work" && mkdir -p "$work"
cd "$work"

# The peer: the carving and voting renders of the same views, slices, state
# and read-backs, one GL_POLYGON per face compiled into a display list.
cat > bare.cpp <<'CPP'
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <malloc.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

static std::vector<float> vertices;
static std::vector<std::vector<int>> faces;
static int n;
static std::string mode;

static void load(const char* name)
{
    std::ifstream in(name);
    std::string word;
    int nv, nf, ne;
    in >> word >> nv >> nf >> ne;
    vertices.resize(3 * size_t(nv));
    for (float& c : vertices)
        in >> c;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int v = 0; v < nv; v++)
        for (int a = 0; a < 3; a++) {
            lo[a] = std::min(lo[a], vertices[3 * v + a]);
            hi[a] = std::max(hi[a], vertices[3 * v + a]);
        }
    float side = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    for (int v = 0; v < nv; v++)
        for (int a = 0; a < 3; a++)
            vertices[3 * v + a] = (vertices[3 * v + a] - lo[a]) / side;
    faces.resize(nf);
    for (auto& face : faces) {
        int count;
        in >> count;
        face.resize(count);
        for (int& index : face)
            in >> index;
    }
}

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

static void run()
{
    GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    for (const auto& face : faces) {
        glBegin(GL_POLYGON);
        for (int index : face)
            glVertex3fv(&vertices[3 * size_t(index)]);
        glEnd();
    }
    glEndList();
    glViewport(0, 0, n, n);
    glDisable(GL_LIGHTING);
    glDisable(GL_DITHER);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<float> depth(size_t(n) * n);
    std::vector<unsigned char> blue(size_t(n) * n);
    long sum = 0;
    if (mode != "-v") {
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
            sum += long(depth[size_t(n) * n / 2] * 1000);
        }
    }
    if (mode != "-c") {
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glColor3ub(255, 128, 1);
        for (int v = 0; v < 6; v++) {
            look(v);
            for (int i = 0; i < n; i++) {
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                glOrtho(-0.5, 0.5, -0.5, 0.5, (i + 0.5) / n, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                glCallList(list);
                glFinish();
                glReadPixels(0, 0, n, n, GL_BLUE, GL_UNSIGNED_BYTE, blue.data());
                sum += blue[size_t(n) * n / 2];
            }
        }
    }
    std::printf("bare %s done %ld\n", mode.c_str(), sum);
    std::exit(0);
}

int main(int argc, char** argv)
{
    // As kubrel does: otherwise the renderer maps and unmaps buffers on
    // every draw, which costs more than the drawing.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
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
g++ -O2 -o bare bare.cpp -lglut -lGLU -lGL

# A torus of 180 x 145 quads split into 52 200 triangles, its tube ruffled so
# that depths vary along every ray.
python3 - <<'PY'
import math
nu, nv, R, r = 180, 145, 1.0, 0.35
with open("model.off", "w") as f:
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
PY

export LIBGL_ALWAYS_SOFTWARE=1
# One virtual screen for all runs; the peak memory is each program's own.
xvfb-run -a -s "-screen 0 1280x1280x24" python3 - "$kubrel" "$dim" "$baseline" <<'PY'
import glob, os, subprocess, sys, time
kubrel, dim, baseline = sys.argv[1], sys.argv[2], sys.argv[3]

def timed(args):
    for old in glob.glob("model*.kubrel"):
        os.remove(old)
    with open("run.txt", "w") as out:
        start = time.monotonic()
        child = subprocess.Popen(args, stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{' '.join(args)} failed, see {os.getcwd()}/run.txt")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024

print("times in seconds, wall/processor; ratios of wall and processor times")
print(f"{'run':<20}{'kubrel':>14}{'MB':>6}{'bare':>14}{'MB':>6}{'kubrel/bare':>14}"
      + (f"{'baseline':>14}{'kubrel/base':>14}" if baseline else ""))
# The 1024 grid runs twice: the first gigabyte a process touches after a
# pause can cost the machine more than the voxelization (a plain 1 GB memset
# shows the same), the second run shows the program's own time.
runs = [("-e", dim, ""), ("-e", "1024", ""), ("-e", "1024", ", again"), ("-c", dim, ""),
        ("-v", dim, ""), ("default", dim, "")]
for method, d, note in runs:
    flags = [] if method == "default" else [method]
    wall, cpu, mb = timed([kubrel, "-d", d] + flags + ["model.off"])
    line = f"{method + ' at ' + d + note:<20}{wall:>7.2f}/{cpu:<6.2f}{mb:>6.0f}"
    if method == "-e":
        line += f"{'':>14}{'':>6}{'':>14}"
    else:
        bare, bare_cpu, bare_mb = timed(["./bare", "model.off", d, method])
        line += f"{bare:>7.2f}/{bare_cpu:<6.2f}{bare_mb:>6.0f}{wall / bare:>7.2f}/{cpu / bare_cpu:<6.2f}"
    if baseline:
        base, base_cpu, _ = timed([baseline, "-d", d] + flags + ["model.off"])
        line += f"{base:>7.2f}/{base_cpu:<6.2f}{wall / base:>7.2f}/{cpu / base_cpu:<6.2f}"
    print(line, flush=True)
PY
