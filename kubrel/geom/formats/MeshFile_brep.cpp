// The BREP format: a header of version, form and three flags, then per face
// three keyed groups (normal -1, plane -2, colour -3) and its vertices, each
// ending with a key: positive = another vertex follows, 0 = the face ends.
#include "geom/formats/SmallFormats.h"
#include "math/Timer.h"

#include <cstring>

using namespace small_formats;

namespace {

// What load_brep needs of the three header flags. The colour flag is checked for a known word but
// not kept, since load_brep decides for each face whether its vertices carry colours.
struct BrepHeader {
    bool texture = false;
    bool normals = false;
};

// Reads the header; false after its message.
bool read_brep_header(Tokenfile& file, BrepHeader& header)
{
    char token[Tokenfile::token_size] = "";
    file.read_number(token);
    if (std::strcmp(token, "1.0") != 0) {
        std::cout << "  error: only version 1.0 supported, this version: " << token << std::endl;
        return false;
    }
    file.get_token(token, 0);
    if (std::strcmp(token, "ASCII") != 0) {
        std::cout << "  error: only ASCII BREP supported, this file says: [" << token << "]" << std::endl;
        return false;
    }
    file.get_token(token, 0);
    if (std::strcmp(token, "BREP") != 0) {
        std::cout << "  error: missing 'BREP' in first line" << std::endl;
        return false;
    }
    const char* const flags[3][3] = {
        {"Texture", "NoTexture", "MaybeTexture"}, {"Colors", "NoColors", ""}, {"Normals", "NoNormals", "MaybeNormals"}};
    // Each flag has its own row of accepted words, so the three must come in the order texture,
    // colours, normals. The empty third entry for colours is a filler; the test of its first
    // character keeps it from matching an empty token.
    for (int i = 0; i < 3; i++) {
        file.get_token(token, 0);
        int which = -1;
        for (int k = 0; k < 3; k++)
            if (flags[i][k][0] && std::strcmp(token, flags[i][k]) == 0)
                which = k;
        if (which < 0) {
            std::cout << "  error: unrecognized token [" << token << "]" << std::endl;
            return false;
        }
        // Index 1 is the word beginning with No, so Maybe counts as present: MaybeTexture gives
        // which = 2, and load_brep then reads two more numbers per vertex.
        if (i == 0)
            header.texture = which != 1;
        if (i == 2)
            header.normals = which != 1;
    }
    return true;
}

// Reads count numbers and then a key that must equal key.
bool keyed_group(Tokenfile& file, int count, int key)
{
    // The numbers are dropped; reading them brings the file to the key. A wrong key means the
    // reader is out of step with the groups, so load_brep gives up at once.
    for (int i = 0; i < count; i++)
        file.read_double();
    if (file.read_int() == key)
        return true;
    file.report_location(0);
    std::cout << "  expected key value " << key << std::endl;
    return false;
}

}  // namespace

// Reads one face per pass of the outer loop and one vertex per pass of the inner. The mesh is
// cleared only once the file is open, so a failed open leaves it as it was, while a later error
// returns 0 with the faces read so far still in it.
int MeshFile::load_brep()
{
    std::cout << "MeshFile::load_brep(" << alt_file_name << ")" << std::endl;
    Tokenfile file;
    if (!file.open(alt_file_name)) {
        std::cout << "  error opening file" << std::endl;
        return 0;
    }
    Timer timer("load_brep", 1);
    mesh->clear();
    file.start_reading();
    BrepHeader header;
    if (!read_brep_header(file, header))
        return 0;
    while (file.current_char != 0) {
        char token[Tokenfile::token_size] = "";
        file.read_number(token);
        // The number just read is the normal's x if anything follows it, which is why keyed_group
        // is then asked for two numbers and not three. With only separators left, the loop ends
        // here before an empty face is added.
        if (file.skip_separators_and_comments() == 0)
            break;
        if (!keyed_group(file, 2, -1))
            return 0;
        file.read_double();
        const int n = file.read_int();
        file.read_int();
        if (file.read_int() != -2) {
            file.report_location(0);
            std::cout << "  expected key value -2" << std::endl;
            return 0;
        }
        if (!keyed_group(file, 3, -3))
            return 0;
        // The plane group's second number decides whether each vertex of this face carries a
        // colour group: 3 or 6 does, 0 or 4 does not. save_brep writes 0.
        const bool colours = n > 0 && n % 3 == 0;
        // Listed before its vertices are read: an error leaves it as far as it got.
        const int face = mesh->add_face(Face());
        for (;;) {
            if (header.normals && !keyed_group(file, 3, -4))
                return 0;
            if (colours && !keyed_group(file, 3, -3))
                return 0;
            const double x = file.read_double();
            const double y = file.read_double();
            const double z = file.read_double();
            mesh->faces[face].vertex_indices.push_back(mesh->add_vertex(Vertex(x, y, z)));
            if (header.texture) {
                file.read_double();
                file.read_double();
            }
            const int k = file.read_int();
            if (k < 0) {
                file.report_location(0);
                std::cout << "  invalid key [" << k << "]" << std::endl;
                return 0;
            }
            if (k == 0)
                break;
            // A key with no vertex after it ends the face with the file.
            if (file.skip_separators_and_comments() == 0)
                break;
        }
        if (file.line_number % 100 == 0)
            std::cout << "\r  " << file.line_number << " lines read" << std::flush;
    }
    finish_tokens(file, *mesh);
    return 1;
}

// Writes all three header flags as off, so a vertex line holds just the position and its key,
// which is what load_brep expects after such a header.
void MeshFile::save_brep()
{
    auto out = start_writer("brep", alt_file_name);
    if (!out)
        return;
    *out << "1.0 ASCII BREP" << std::endl << "NoTexture NoColors NoNormals" << std::endl;
    const int total = mesh->get_nr_faces();
    int count = 0;
    for (const Face& f : mesh->faces) {
        if (!written(f))
            continue;
        *out << f.normal.x << " " << f.normal.y << " " << f.normal.z << " -1" << std::endl;
        *out << f.plane_offset << " 0 0 -2" << std::endl;
        *out << "0.55 0.71 0.80 -3" << std::endl;
        const int nr = f.nr_vertices();
        // The key is the next corner's index, wrapped to 0 at the last: a quad gets 1, 2, 3, 0,
        // and load_brep ends the face at the 0.
        for (int i = 0; i < nr; i++) {
            const Vector& p = mesh->vertices[f.vertex_indices[i]].position;
            *out << p.x << " " << p.y << " " << p.z << " " << (i + 1) % nr << std::endl;
        }
        if (++count % 100 == 0)
            std::cout << "\r  wrote " << count << "/" << total << " faces";
    }
    std::cout << "\r  wrote " << total << "/" << total << " faces" << std::endl;
    out->close();
    out.reset();
    std::cout << std::endl << "  done" << std::endl;
}
