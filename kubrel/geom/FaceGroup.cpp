/*
 * Averages the member faces' centres without weighting, so a tiny face counts as much as a large
 * one, then measures that mean from the mesh centroid.
 */
#include "geom/FaceGroup.h"

#include "geom/Mesh.h"

FaceGroup::FaceGroup(Mesh* mesh) : mesh(mesh), center(0, 0, 0), relative_center(0, 0, 0) {}

void FaceGroup::compute_center()
{
    Vector sum(0, 0, 0);
    for (int f : faces)
        sum = sum + mesh->faces[f].center;
    center = sum / static_cast<double>(faces.size());
    relative_center = center - mesh->centroid;
}

void FaceGroup::clear()
{
    faces.clear();
}
