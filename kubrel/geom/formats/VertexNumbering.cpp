/*
 * Gives each vertex of a model file the next number, counting from 0, whether or not the mesh
 * takes it.
 */
#include "geom/formats/VertexNumbering.h"

#include "geom/Mesh.h"

#include <cmath>
#include <iostream>

int VertexNumbering::add(Mesh& mesh, double x, double y, double z)
{
    int number = static_cast<int>(map.size());
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
        map.push_back(mesh.add_vertex(Vertex(x, y, z)));
    } else {
        report_refused_vertex(number, x, y, z);
        // The entry keeps later numbers in step: if vertex 1 is refused, vertex 2 is still found
        // at map[2].
        map.push_back(-1);
    }
    return number;
}

void report_refused_vertex(int number, double x, double y, double z)
{
    std::cout << "  error: refusing vertex " << number << " with a coordinate that is not finite [" << x
              << ", " << y << ", " << z << "]" << std::endl;
}
