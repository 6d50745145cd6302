/*
 * Compares materials by colour and prints them as labelled lines, with write_colour writing the
 * four components of each colour.
 */
#include "geom/MeshMaterial.h"

bool MeshMaterial::operator==(const MeshMaterial& other) const
{
    // The floats must match exactly and alpha is left out: materials that differ only in
    // transparency are equal, while the smallest rounding difference in red makes two.
    return diffuse[0] == other.diffuse[0] && diffuse[1] == other.diffuse[1] &&
           diffuse[2] == other.diffuse[2];
}

namespace {

void write_colour(std::ostream& out, const char* label, const float colour[4])
{
    out << label;
    for (int i = 0; i < 4; i++)
        out << colour[i] << " ";
    out << std::endl;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const MeshMaterial& m)
{
    write_colour(out, "ambient: ", m.ambient);
    out << "transparency: " << m.transparency << std::endl;
    write_colour(out, "diffuse: ", m.diffuse);
    write_colour(out, "emissive: ", m.emissive);
    write_colour(out, "specular: ", m.specular);
    out << "shininess: " << m.shininess << std::endl;
    return out;
}
