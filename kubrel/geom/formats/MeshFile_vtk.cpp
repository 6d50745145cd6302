// Legacy VTK polygon data (ASCII POLYDATA with POINTS and POLYGONS) and GTS
// surfaces (vertices, edges by 1-based vertex numbers, faces by edge numbers).
#include "geom/formats/SmallFormats.h"

#include <limits>

using namespace small_formats;

// Reads two surface formats that list shared vertices first and faces by number after them.
// load_vtk stores the polygon indices as they stand and resolves them together at the end.
// load_gts checks each number as it is read and rebuilds every triangle from its three edges. A
// loader that gives up partway returns 0 and leaves in the mesh what it has read so far.
int MeshFile::load_vtk()
{
    std::cout << "MeshFile::load_vtk(" << alt_file_name << ")" << std::endl;
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    mesh->clear();
    char line[256];
    file.read_line(line, sizeof line);
    if (line[0] != '#') {
        std::cout << "  expected # as the first character" << std::endl;
        return 0;
    }
    // The second line is a free title; it is read only to get past it.
    file.read_line(line, sizeof line);
    bool ok = true;
    // expect_token stands before "&& ok" so that it runs for each keyword, even after a mismatch;
    // the other way round, the first failure would stop the remaining checks.
    for (const char* keyword : {"ASCII", "DATASET", "POLYDATA", "POINTS"})
        ok = file.expect_token(keyword) && ok;
    if (!ok)
        return 0;
    const int count = file.read_int();
    if (!file.expect_token("float"))
        return 0;
    for (int i = 0; i < count; i++) {
        // Tested once per point, before its first coordinate, so a text that ends early is
        // reported with the number of whole points before it.
        if (file.skip_separators_and_comments() == 0) {
            std::cout << "  error: [" << alt_file_name << "] ends after " << i << " of " << count << " points" << std::endl;
            return 0;
        }
        const float x = static_cast<float>(file.read_double());
        const float y = static_cast<float>(file.read_double());
        const float z = static_cast<float>(file.read_double());
        mesh->add_vertex(Vertex(x, y, z));
    }
    std::cout << "  read " << count << " vertices" << std::endl;
    if (!file.expect_token("POLYGONS"))
        return 0;
    const int nf = file.read_int();
    // The total length of the polygon list is not needed, since each polygon gives its own count.
    // Two triangles make it 2 * (1 + 3) = 8.
    file.read_int();
    for (int i = 0; i < nf; i++) {
        if (file.skip_separators_and_comments() == 0) {
            std::cout << "  error: [" << alt_file_name << "] ends after " << i << " of " << nf << " polygons"
                      << std::endl;
            return 0;
        }
        const int k = file.read_int();
        Face face;
        // The test for the end of the text keeps an oversized k from adding indices after the data
        // has run out.
        for (int j = 0; j < k && file.skip_separators_and_comments() != 0; j++)
            face.vertex_indices.push_back(file.read_int());
        mesh->add_face(std::move(face));
    }
    // The points went into a cleared mesh in file order and are numbered from 0, so file numbers
    // and mesh indices agree and the map is the identity.
    resolve_vertex_indices(identity_map(mesh->vertices.size()));
    std::cout << "  read " << nf << " faces" << std::endl;
    std::cout << "  skipping rest of VTK file (any normals etc.)" << std::endl;
    file.close();
    return 1;
}

namespace {

// Progress of one GTS list: every 1000th item, and the total at the end.
void gts_progress(int64_t done, int total)
{
    if (done % 1000 == 0)
        std::cout << "\r  " << done << " / " << total << std::flush;
}

bool gts_read_failed(std::istream& in, const char* what, int done, int total, const std::string& name)
{
    // Call this after the extraction and before the values are used. A malformed number fails the
    // stream just as the end of the file does, while a last number that merely touches the end of
    // the file still counts as read.
    if (in)
        return false;
    std::cout << "  error: [" << name << "] ends after " << done << " of " << total << " " << what << std::endl;
    return true;
}

}  // namespace

int MeshFile::load_gts()
{
    std::cout << "load_gts(" << alt_file_name << ")" << std::endl;
    std::ifstream in(alt_file_name, std::ios::binary);
    if (!in) {
        std::cout << "Error opening [" << alt_file_name << "]" << std::endl;
        return 0;
    }
    mesh->clear();
    int nv = 0, ne = 0, nf = 0;
    in >> nv >> ne >> nf;
    std::cout << "  #v: " << nv << ", #e: " << ne << ", #f: " << nf << std::endl;
    // Drops the rest of the header line, where words may follow the counts; they would make the
    // first coordinate fail to read.
    in.ignore(128, '\n');

    std::cout << "  reading vertices..." << std::endl;
    for (int i = 0; i < nv; i++) {
        float x, y, z;
        in >> x >> y >> z;
        if (gts_read_failed(in, "vertices", i, nv, alt_file_name))
            return 0;
        mesh->add_vertex(Vertex(x, y, z));
        gts_progress(i + 1, nv);
    }
    std::cout << "\r  " << nv << " / " << nv << std::endl;

    std::cout << "  reading edges..." << std::endl;
    const int nr_vertices = static_cast<int>(mesh->vertices.size());
    for (int i = 0; i < ne; i++) {
        int a, b;
        in >> a >> b;
        if (gts_read_failed(in, "edges", i, ne, alt_file_name))
            return 0;
        // File numbers run from 1 to nr_vertices, both included; the range is checked before 1 is
        // subtracted to get the mesh index.
        if (a < 1 || a > nr_vertices || b < 1 || b > nr_vertices) {
            std::cout << "  error: edge " << i + 1 << " of [" << alt_file_name << "] names vertex [" << a << ", " << b
                      << "], there are " << nr_vertices << std::endl;
            return 0;
        }
        // Faces find an edge by its file number less 1, so edges go in strictly in file order and
        // a bad one ends loading instead of being skipped.
        mesh->add_edge(new Edge(a - 1, b - 1));
        gts_progress(i + 1, ne);
    }
    std::cout << "\r  " << ne << " / " << ne << std::endl;

    std::cout << "  reading faces... (assuming triangles)" << std::endl;
    // Taken before any face is added, so the range check covers the edges read from the file.
    const int nr_edges = static_cast<int>(mesh->edges.size());
    for (int i = 0; i < nf; i++) {
        int e[3];
        in >> e[0] >> e[1] >> e[2];
        if (gts_read_failed(in, "faces", i, nf, alt_file_name))
            return 0;
        const Edge* edges[3];
        for (int k = 0; k < 3; k++) {
            if (e[k] < 1 || e[k] > nr_edges) {
                std::cout << "  error: face " << i + 1 << " of [" << alt_file_name << "] names edge [" << e[k]
                          << "], there are " << nr_edges << std::endl;
                return 0;
            }
            edges[k] = mesh->edges[e[k] - 1];
        }
        // The first choice of one end per edge (E1's end changing slowest)
        // that gives three different vertices.
        auto end = [](const Edge* edge, int second) { return second ? edge->vertex2 : edge->vertex1; };
        bool found = false;
        // The bits of choice pick the ends: bit 2 for the first edge, bit 1 for the second, bit 0
        // for the third. Edges (1,2), (1,3), (2,3) give 1,1,2 for choice 0 and 1,1,3 for choice 1,
        // both with a repeat; choice 2 gives 1,3,2, which is taken.
        for (int choice = 0; choice < 8 && !found; choice++) {
            const int a = end(edges[0], choice >> 2 & 1);
            const int b = end(edges[1], choice >> 1 & 1);
            const int c = end(edges[2], choice & 1);
            if (a != b && b != c && a != c) {
                mesh->add_triangle(a, b, c);
                found = true;
            }
        }
        // Reached when no choice gives three different vertices, for example when a face names the
        // same edge three times.
        if (!found) {
            std::cout << "  error: face " << i + 1 << " of [" << alt_file_name << "]: condition [found] failed"
                      << std::endl;
            return 0;
        }
        gts_progress(i + 1, nf);
    }
    std::cout << "\r  " << nf << " / " << nf << std::endl;
    std::cout << "done" << std::endl;
    return 1;
}

void MeshFile::save_gts()
{
    std::cout << "save_gts(" << alt_file_name << ")" << std::endl;
}
