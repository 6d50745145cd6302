#pragma once

#include <cstdint>
#include <string>

// Bounds on what one VRML 2.0 scene may make, far beyond real scenes. Past
// one, the scene is refused with one message instead of overflowing the
// stack or growing until memory runs out. Constants of the build; tests
// lower the counts to reach them with small files.
struct SceneLimits {
    // Nodes inside nodes (through DEF/USE too). The reader, the copy of a
    // node value and the conversion recurse once per level, with under 1 KB
    // of stack each (a few KB under the sanitizers) against the 8 MB of the
    // main thread.
    static inline int max_nesting = 1000;
    // Nodes one load makes: those of the files and of every prototype
    // instance and copied node value. Each takes 0.7 to 1.1 KB (measured),
    // so the limit holds a load to about half a GB; real scenes stay well
    // below it. Instances and copies are weighed before they are made.
    static inline int64_t max_nodes = 500000;
    // Nodes the conversion walks, a shared (USE) node once per use.
    static inline int64_t max_converted_nodes = 10000000;
    // Triangles a scene may make (a polygon of n corners counts n - 2),
    // weighed before the first is made; vertices may be twice as many.
    // A file cannot write a triangle out in fewer than two bytes (n indices
    // of a digit and a blank make n - 2 triangles), so one triangle per two
    // bytes of its files is what it writes: that loads whatever its size.
    // Beyond that a scene multiplies (USE, prototypes, Inline, Extrusion,
    // ElevationGrid, primitives): it may make free_triangles plus
    // triangles_per_byte for every byte of its files, up to
    // max_made_triangles, about 1 GB of mesh. Eight a byte keeps what a file
    // under 64 KB makes within 10 s and 1 GB at "-e -d 64" (a Sphere makes
    // 1800 triangles from 9 bytes, the Boxes of a doubling USE chain cover
    // the whole grid each); real scenes write out most of what they show.
    static inline int64_t free_triangles = 50000;
    static inline int64_t triangles_per_byte = 8;
    static inline int64_t max_made_triangles = 4000000;
};

// Counts that stop growing at a bound no limit reaches: a few shared
// levels multiply beyond any integer.
const int64_t kCountCap = INT64_MAX / 4;

inline int64_t capped_sum(int64_t a, int64_t b)
{
    return a + b < kCountCap ? a + b : kCountCap;
}

inline int64_t capped_product(int64_t a, int64_t b)
{
    return b != 0 && a > kCountCap / b ? kCountCap : a * b;
}

// The triangles a scene whose files hold file_bytes may make (vertices:
// twice that).
int64_t allowed_triangles(int64_t file_bytes);

// Refuses the scene when what it will make passes allowed_triangles.
void weigh_scene(int64_t triangles, int64_t vertices, int64_t file_bytes);

// Thrown after the message of a refused scene; VrmlMeshFile::load catches
// it and fails. Every node made before belongs to the per-load owner, so
// nothing leaks on the way out.
struct SceneRefused {};

// Prints the location in the current token file (when one is set), then
// "Error: " what ", the scene is not loaded", and throws SceneRefused.
[[noreturn]] void refuse_scene(const std::string& what);

// Counts one level of node nesting (vrml_state().node_nesting) for as long
// as it lives; refuses the scene instead of going past
// SceneLimits::max_nesting.
class NodeNestingLevel
{
public:
    NodeNestingLevel();
    ~NodeNestingLevel();
    NodeNestingLevel(const NodeNestingLevel&) = delete;
    NodeNestingLevel& operator=(const NodeNestingLevel&) = delete;
};
