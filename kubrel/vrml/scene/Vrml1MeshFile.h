#pragma once

#include "vrml/scene/VrmlMeshFile.h"

#include <string>

namespace vrml1 {
class VrmlNode;
}

// The mesh file of VRML 1.0 scenes. load reads the scene with the vrml1
// reader and converts Separator, Switch and LOD with the shapes Cube, Cone,
// Cylinder, Sphere and IndexedFaceSet and the point lists of Coordinate3,
// untransformed and with one default material; every other node is
// reported as not supported and skipped with its children. save is the
// VRML 2.0 mesh file's writer.
class Vrml1MeshFile : public VrmlMeshFile {
public:
    // Does not open the file.
    Vrml1MeshFile(Mesh* mesh, const std::string& file_name);
    ~Vrml1MeshFile() override;

    // 1 when a VRML 1.0 scene was read into the mesh; 0 when the file
    // cannot be opened or is not VRML 1.0 (the mesh is then untouched), or
    // nests its nodes deeper than vrml1::kMaxNodeNesting (the mesh is then
    // empty).
    int load() override;

    // Converts the subtree of node (null allowed) into the mesh; the parent
    // group index is not used.
    void traverse_vrml_node(vrml1::VrmlNode* node, int parent_group, int depth);
    void print_hierarchy(vrml1::VrmlNode* node, int depth);

protected:
    const char* log_name() const override { return "Vrml1MeshFile"; }

private:
    void convert_indexed_face_set(vrml1::VrmlNode* node, int depth);
    void convert_coordinates(vrml1::VrmlNode* node);
};
