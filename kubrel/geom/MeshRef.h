#pragma once

class Mesh;

// Holds the mesh a mesh file reads into or writes from. Not owned.
class MeshRef {
public:
    Mesh* mesh;

    explicit MeshRef(Mesh* mesh) : mesh(mesh) {}
};
