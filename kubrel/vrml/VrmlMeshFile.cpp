/*
 * Implements load as a printed line and a 0 for failure, with mesh and nr_top_nodes unchanged;
 * save writes nothing.
 */
#include "vrml/VrmlMeshFile.h"

#include <iostream>

VrmlMeshFile::VrmlMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

VrmlMeshFile::~VrmlMeshFile() = default;

int VrmlMeshFile::load()
{
    std::cout << "VrmlMeshFile::load(" << file_name << ")" << std::endl;
    return 0;
}

void VrmlMeshFile::save() {}

int VrmlMeshFile::get_nr_top_nodes() const
{
    return nr_top_nodes;
}
