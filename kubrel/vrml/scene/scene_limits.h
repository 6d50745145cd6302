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
    // instance and copied node value. Each takes 1 to 2 KB.
    static inline int64_t max_nodes = 5000000;
    // Nodes the conversion walks, a shared (USE) node once per use.
    static inline int64_t max_converted_nodes = 10000000;
    // Faces the conversion makes, about 250 bytes each with their vertices.
    static inline int64_t max_faces = 50000000;
};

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
