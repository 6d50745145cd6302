/*
 * Gives MeshFileIdentifier one factory function for each VRML version, both made from a single
 * template.
 */
#include "vrml/register_vrml_mesh_files.h"

#include "geom/MeshFileIdentifier.h"
#include "vrml/scene/Vrml1MeshFile.h"
#include "vrml/scene/VrmlMeshFile.h"

namespace {

template <typename Reader>
MeshFile* make(Mesh* mesh, const std::string& file_name)
{
    return new Reader(mesh, file_name);
}

}  // namespace

void register_vrml_mesh_files()
{
    // Both makers have the same signature, so swapping them would still compile but would give
    // each version the other's reader. The VRML 1.0 maker goes first.
    MeshFileIdentifier::set_vrml_makers(make<Vrml1MeshFile>, make<VrmlMeshFile>);
}
