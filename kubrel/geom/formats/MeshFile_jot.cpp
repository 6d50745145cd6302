// The JOT format: vertex count and positions, triangle count and 0-based
// vertex numbers, "0" "0", and a texture-coordinate block.
#include "geom/formats/SmallFormats.h"

using namespace small_formats;

namespace {

// False (after a message) when the text ends before item `done` of `count`.
bool more_follows(Tokenfile& file, int done, int count, const char* what, const std::string& name)
{
    // Separators are skipped first, so trailing blank lines count as the end. Without this check,
    // a stated count larger than the text holds would keep the caller's loop running past the end.
    if (file.skip_separators_and_comments() != 0)
        return true;
    std::cout << "  error: [" << name << "] ends after " << done << " of " << count << " " << what << std::endl;
    return false;
}

}  // namespace

int MeshFile::load_jot()
{
    std::cout << "MeshFile::load_jot" << std::endl;
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    mesh->clear();
    const int nv = file.read_int();
    std::cout << "  reading " << nv << " vertices" << std::endl;
    for (int i = 0; i < nv; i++) {
        if (!more_follows(file, i, nv, "vertices", alt_file_name))
            return 0;
        const double x = file.read_double();
        const double y = file.read_double();
        const double z = file.read_double();
        mesh->add_vertex(Vertex(x, y, z));
    }
    const int nf = file.read_int();
    std::cout << "  reading " << nf << " faces" << std::endl;
    for (int i = 0; i < nf; i++) {
        if (!more_follows(file, i, nf, "faces", alt_file_name))
            return 0;
        Face f;
        // Read into named values because C++ does not fix the order in which function arguments
        // are evaluated; three read_int calls inside add_triangle could swap the corners.
        const int a = file.read_int();
        const int b = file.read_int();
        const int c = file.read_int();
        f.add_triangle(a, b, c);
        mesh->add_face(std::move(f));
    }
    // The file's vertex numbers are already positions in the mesh's list, so the map takes each to
    // itself.
    resolve_vertex_indices(identity_map(mesh->vertices.size()));
    const int first = file.read_int();
    const int second = file.read_int();
    // Other values are only reported; loading goes on and still returns 1.
    if (first + second != 0)
        std::cout << "  error: expected two zeroes at the end of the face list" << std::endl;
    const int nt = file.read_int();
    std::cout << "  skipping " << nt << " sets of texture coordinates" << std::endl;
    file.close();
    std::cout << "  done" << std::endl;
    return 1;
}

void MeshFile::save_jot()
{
    auto out = start_writer("jot", alt_file_name);
    if (!out)
        return;
    int count = 0;
    // Entry i is vertex i's number in the file, negative when it is left out. If only vertex 1 of
    // four is left out, the lines for 0, 2 and 3 are written, and the map must hold 0, -1, 1, 2
    // for the face lines to match.
    const std::vector<int> map = make_vertex_index_map(find_used_vertices(-1), &count);
    *out << count << std::endl;
    for (size_t i = 0; i < mesh->vertices.size(); i++)
        if (map[i] >= 0) {
            const Vector& p = mesh->vertices[i].position;
            *out << p.x << " " << p.y << " " << p.z << std::endl;
        }
    std::cout << "  wrote " << count << " vertices" << std::endl;
    // The face count stands before the list, so it takes a pass of its own. Both passes must use
    // the same test, or the count would not match the lines.
    int faces = 0;
    for (const Face& f : mesh->faces)
        faces += written(f);
    *out << faces << std::endl;
    for (const Face& f : mesh->faces)
        if (written(f)) {
            for (int v : f.vertex_indices)
                *out << map[v] << " ";
            *out << std::endl;
        }
    std::cout << "  wrote " << faces << " faces" << std::endl;
    *out << "0" << std::endl << "0" << std::endl << "#BEGIN TEXCOORDS_2" << std::endl << "0" << std::endl
         << "END_TEXCOORDS2" << std::endl;
    std::cout << "  wrote " << 0 << " sets of texture coordinates " << std::endl;
    end_writer(out);
}
