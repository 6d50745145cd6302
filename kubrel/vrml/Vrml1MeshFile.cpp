/*
 * Provides a mesh file whose load prints the file name and returns 0, leaving the mesh alone, and
 * whose save does nothing.
 */
#include "vrml/Vrml1MeshFile.h"

#include <iostream>

Vrml1MeshFile::Vrml1MeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

Vrml1MeshFile::~Vrml1MeshFile() = default;

int Vrml1MeshFile::load()
{
    std::cout << "Vrml1MeshFile::load(" << file_name << ")" << std::endl;
    return 0;
}

void Vrml1MeshFile::save() {}

int Vrml1MeshFile::get_nr_top_nodes() const
{
    return nr_top_nodes;
}
