// 2D planar straight-line graphs in the poly format: nodes (number, x, y)
// and segments (number, two node numbers).
#include "geom/formats/SmallFormats.h"

using namespace small_formats;

// Exchanges planar graphs with the mesh. Loading takes only the node list and makes one face that
// visits the nodes in file order, so the outline comes from that order and not from the segment
// lines. Saving writes the nodes and the mesh's edges as segments, and drops z.
int MeshFile::load_poly()
{
    std::cout << "MeshFile::load_poly" << std::endl;
    std::ifstream in(alt_file_name);
    if (!in) {
        std::cout << "Error opening [" << alt_file_name << "]" << std::endl;
        return 0;
    }
    mesh->clear();
    std::string comment;
    // The first line is dropped whatever it holds; save_poly puts its comment there, ahead of the
    // counts.
    std::getline(in, comment);
    int nv = 0, dimension = 0, attributes = -1, markers = -1;
    in >> nv >> dimension >> attributes >> markers;
    if (!in || dimension != 2 || attributes != 0 || markers != 0) {
        std::cout << "  error, for now only supporting dim 2, 0 attributes, 0 boundary markers" << std::endl;
        return 0;
    }
    Face face;
    for (int i = 0; i < nv; i++) {
        int number;
        double x, y;
        in >> number >> x >> y;
        if (!in) {
            std::cout << "  error: [" << alt_file_name << "] ends after " << i << " of " << nv << " nodes" << std::endl;
            return 0;
        }
        // The node's own number is passed over: the face uses the index that add_vertex returns.
        face.vertex_indices.push_back(mesh->add_vertex(Vertex(x, y, 0)));
    }
    in.close();
    mesh->add_face(std::move(face));
    std::cout << "  done, read " << nv << " vertices, created one face" << std::endl;
    return 1;
}

void MeshFile::save_poly()
{
    auto out = start_writer("poly", alt_file_name);
    if (!out)
        return;
    *out << "# POLY file, used by Dervanholt's Triangle program" << std::endl;
    *out << mesh->vertices.size() << " 2 0 0" << std::endl;
    // Every vertex is written, used or not, so that a node's number equals its list position,
    // which is what the edges below refer to.
    for (size_t i = 0; i < mesh->vertices.size(); i++)
        *out << i << " " << mesh->vertices.position(i).x << " " << mesh->vertices.position(i).y << std::endl;
    *out << mesh->edges.size() << " 0" << std::endl;
    for (size_t i = 0; i < mesh->edges.size(); i++)
        *out << i << " " << mesh->edges[i]->vertex1 << " " << mesh->edges[i]->vertex2 << std::endl;
    *out << "0" << std::endl;
    out->close();
    out.reset();
    std::cout << "  wrote " << mesh->vertices.size() << " nodes and " << mesh->edges.size() << " segments" << std::endl;
    std::cout << "  done" << std::endl;
}
