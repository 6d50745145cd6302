// Triangle readers without shared vertices: POV-Ray triangle objects, text
// and binary triangle lists, "nverts" lists and "tgl" lists.
#include "geom/formats/SmallFormats.h"

#include <cstdlib>
#include <cstring>

using namespace small_formats;

namespace {

// Reads formats in which each triangle repeats its corner coordinates, so the mesh gets three new
// vertices per triangle. The loaders built on Tokenfile open the text, set special tokens where
// punctuation matters, clear the mesh, call start_reading and then loop until current_char is 0.
// The binary and "tgl" loaders read a stream directly. Each loader returns 0 only when the file
// cannot be opened; data that ends early just ends the loop.
const char kPovSpecialTokens[9][Tokenfile::special_entry_size] = {"{", "}", "<", ">", ":", ";", "(", ")", ""};
const char kNvertsSpecialTokens[5][Tokenfile::special_entry_size] = {":", ";", "(", ")", ""};

// Skips raw characters of a block whose '{' was read, to its matching '}'.
void skip_block(Tokenfile& file)
{
    // Starts at 1 for the brace the caller has read. For the rest "a{b}c}" the depth goes 1, 2, 1,
    // 0, and reading stops just behind the last brace.
    int depth = 1;
    while (depth > 0) {
        const int c = file.get_char();
        // The end of the text also ends the skipping, or a block that is never closed would loop
        // forever.
        if (c == 0)
            return;
        depth += (c == '{') - (c == '}');
    }
}

// Appends a face of three new vertices.
void add_triangle_of(Mesh& mesh, const Vector* corners)
{
    Face face;
    for (int i = 0; i < 3; i++)
        face.vertex_indices.push_back(mesh.add_vertex(Vertex(corners[i])));
    mesh.add_face(std::move(face));
}

}  // namespace

int MeshFile::load_pov()
{
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    // Set before reading starts, so that brackets written against a word or number still come back
    // as tokens of their own.
    file.set_special_tokens(kPovSpecialTokens[0]);
    mesh->clear();
    file.start_reading();
    char token[Tokenfile::token_size];
    while (file.current_char != 0) {
        if (!file.get_token(token, 0))
            break;
        // Words that match no branch are passed over one token at a time, so unknown statements do
        // not stop the loading.
        if (std::strcmp(token, "triangle") == 0) {
            Face face;
            file.expect_char('{');
            for (int i = 0; i < 3; i++) {
                file.expect_char('<');
                // Three separate statements fix the reading order; as arguments of one call the
                // reads could run in any order and swap coordinates.
                const double x = file.read_double();
                const double y = file.read_double();
                const double z = file.read_double();
                file.expect_char('>');
                face.vertex_indices.push_back(mesh->add_vertex(Vertex(x, y, z)));
            }
            // This token is either the brace that closes the triangle or the start of a texture.
            // With a texture, the first closing brace ends the texture and the second one the
            // triangle.
            file.get_token(token, 0);
            if (std::strcmp(token, "texture") == 0) {
                file.read_until('}');
                file.expect_char('}');
            }
            mesh->add_face(std::move(face));
        } else if (std::strcmp(token, "camera") == 0) {
            file.expect_token("{");
            file.read_until('}');
        } else if (std::strcmp(token, "union") == 0 || std::strcmp(token, "texture") == 0) {
            // skip_block counts from an opening brace already taken, so it has to be read here
            // first. Triangles inside a union are passed over with the rest of its block.
            file.expect_char('{');
            skip_block(file);
        }
        progress(file);
    }
    finish_tokens(file, *mesh);
    return 1;
}

int MeshFile::load_triangles_text()
{
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    mesh->clear();
    file.start_reading();
    // Blanks and comments are skipped before the test, so trailing ones do not produce another
    // triangle.
    while (file.current_char != 0 && file.skip_separators_and_comments() != 0) {
        Vector corners[3] = {Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)};
        for (Vector& corner : corners)
            for (double* c : {&corner.x, &corner.y, &corner.z}) {
                char number[Tokenfile::token_size] = "";
                file.read_number(number);
                *c = std::atof(number);
            }
        // A triangle cut by the end of the text keeps 0 for what is missing.
        add_triangle_of(*mesh, corners);
        file.skip_separators_and_comments();
        progress(file);
    }
    finish_tokens(file, *mesh);
    return 1;
}

int MeshFile::load_triangles_binary()
{
    // Three vertex records per triangle: x, y, z as little-endian floats,
    // then 12 bytes that are not read.
    constexpr int kRecordBytes = 24;
    std::ifstream in(alt_file_name, std::ios::binary);
    if (!in) {
        std::cout << "Error opening [" << alt_file_name << "]" << std::endl;
        return 0;
    }
    in.seekg(0, std::ios::end);
    // Counts vertex records, not triangles, and the division drops a partial record. A file of 200
    // bytes gives n = 8; the loop then reads two triangles and stops at i = 6, because 6 + 3
    // exceeds 8.
    const int64_t n = int64_t(in.tellg()) / kRecordBytes;
    in.seekg(0);
    int64_t i = 0;
    unsigned char triangle[3 * kRecordBytes];
    // An incomplete last triangle is dropped.
    while (i + 3 <= n && in.read(reinterpret_cast<char*>(triangle), sizeof triangle)) {
        Face face;
        for (int r = 0; r < 3; r++) {
            // The records of a triangle start at bytes 0, 24 and 48 of the buffer.
            const unsigned char* record = triangle + r * kRecordBytes;
            face.vertex_indices.push_back(mesh->add_vertex(Vertex(
                little_endian_float(record), little_endian_float(record + 4), little_endian_float(record + 8))));
            i++;
        }
        mesh->add_face(std::move(face));
        // Here i is a multiple of 3, so the test holds once per 3000 vertices.
        if (i % 1000 == 0)
            std::cout << "\r  read " << i << "/" << n << " vertices" << std::flush;
    }
    std::cout << "\r  read " << i << "/" << n << " vertices" << std::endl;
    return 1;
}

int MeshFile::load_nverts()
{
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    file.set_special_tokens(kNvertsSpecialTokens[0]);
    mesh->clear();
    file.start_reading();
    file.expect_token("nverts");
    file.expect_char(':');
    const int nv = file.read_int();
    file.expect_token("nconn");
    file.expect_char(':');
    // The connection count is only printed; the vertices are grouped by their order alone.
    const int nc = file.read_int();
    std::cout << "[" << alt_file_name << "] nr vertices: " << nv << ", nr conn: " << nc << std::endl;
    // Declared outside the loop because one triangle is collected over three passes.
    Vector corners[3] = {Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0)};
    // The count in the header is an upper limit; the end of the text can stop the loop earlier.
    for (int count = 0; file.current_char != 0 && count < nv;) {
        file.expect_token("vert");
        file.expect_char(':');
        // Slots 0, 1 and 2 are filled in turn, and the face is made when the count reaches a
        // multiple of 3. With nv = 7 that gives two triangles, and the seventh vertex goes into
        // none.
        Vector& p = corners[count % 3];
        p.x = file.read_double();
        p.y = file.read_double();
        p.z = file.read_double();
        if (++count % 3 == 0)
            add_triangle_of(*mesh, corners);
        progress(file);
    }
    finish_tokens(file, *mesh);
    std::cout << "  " << 0 << " quads were converted to triangles" << std::endl;
    return 1;
}

// Takes bare numbers, nine to a triangle, with no header or count. When a triangle is cut short,
// the corners already added stay in the mesh without a face.
int MeshFile::load_tgl()
{
    std::cout << "MeshFile::load_tgl(" << alt_file_name << ")" << std::endl;
    std::ifstream in(alt_file_name);
    if (!in) {
        std::cout << "Error opening [" << alt_file_name << "]" << std::endl;
        return 0;
    }
    mesh->clear();
    bool reading = true;
    while (reading) {
        int corners[3];
        for (int& corner : corners) {
            double x, y, z;
            in >> x >> y >> z;
            // The end of the file reached by the last number also ends reading.
            if (!in.good()) {
                // The break leaves only the inner loop. The flag ends the outer one and also keeps
                // add_triangle from using corners that were not set.
                reading = false;
                break;
            }
            corner = mesh->add_vertex(Vertex(x, y, z));
        }
        if (reading)
            mesh->add_triangle(corners[0], corners[1], corners[2]);
    }
    in.close();
    std::cout << "done, read " << mesh->vertices.size() << " vertices, and " << mesh->get_nr_faces() << " triangles"
              << std::endl;
    return 1;
}
