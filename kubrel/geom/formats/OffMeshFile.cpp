#include "geom/formats/OffMeshFile.h"

#include "file/Tokenfile.h"
#include "file/number_text.h"
#include "geom/Mesh.h"
#include "geom/RecordAllocator.h"
#include "process/exit_program.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>

namespace {

// Numbers are read as text into buffers of this size.
constexpr int kNumberSize = 64;
// The rest of a face line is read into a buffer of this size.
constexpr int kLineSize = 256;

// The integer at the start of text as atoi reads it, but saturated instead
// of overflowing, so a count or index from the file can be checked.
int64_t integer_from_text(const char* text)
{
    return strtoll_value(text);
}

int saturate_to_int(int64_t value)
{
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

int64_t read_integer(Tokenfile& file)
{
    char text[kNumberSize] = "";
    file.read_number(text);
    return integer_from_text(text);
}

float read_float(Tokenfile& file)
{
    char text[kNumberSize] = "";
    file.read_number(text);
    return static_cast<float>(atof_value(text));
}

void print_progress(const Tokenfile& file)
{
    if (file.line_number % 100 == 0)
        std::cout << "\r  " << file.line_number << " lines read" << std::flush;
}

// Reads the colour that may follow a face's indices and drops it, together
// with whatever else is on the line.
void skip_rest_of_face_line(Tokenfile& file)
{
    char rest[kLineSize];
    file.read_line(rest, kLineSize);
    // Most lines end with the indices: a blank rest is not read through a
    // buffer of its own, and leaves the reader as reading it would.
    bool blank = true;
    for (const char* c = rest; *c && blank; c++)
        blank = *c != '#' && *c != '/' && file.is_separator(*c);
    if (blank) {
        file.error = 0;
        file.current_char = ' ';
        return;
    }
    file.push_buffer();
    file.read_from_string(rest);
    char token[kNumberSize];
    file.get_token(token, 0);
    if (token[0]) {
        read_float(file);
        read_float(file);
    }
    file.read_from_string("");
    file.pop_buffer();
}

}  // namespace

OffMeshFile::OffMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

int OffMeshFile::load()
{
    std::cout << "OffMeshFile::load" << std::endl;
    Tokenfile file;
    if (!open_tokens(file))
        return 0;
    file.expect_token("OFF");
    // Counts are held in 64 bits and bounded by the input: nothing is
    // allocated from them beyond what the input can hold.
    int64_t nr_vertices = read_integer(file);
    int64_t nr_faces = read_integer(file);
    read_integer(file);

    // Room in one step for what the counts state, as far as the rest of the
    // file can hold it: a vertex line takes at least "0 0 0" and an end of
    // line, a face line "2 0 0" and one.
    constexpr uint64_t kLeastLine = 6;
    std::error_code error;
    const uint64_t file_size = std::filesystem::file_size(file_name, error);
    const auto bytes_left = [&] {
        return error || file_size < uint64_t(file.text_bytes) ? 0 : file_size - uint64_t(file.text_bytes);
    };
    reserve_for_bytes(mesh->vertices, uint64_t(std::max<int64_t>(nr_vertices, 0)), bytes_left(), kLeastLine);

    // The file's vertex numbers to mesh indices, -1 for a refused vertex.
    std::vector<int> vertex_map;
    vertex_map.reserve(mesh->vertices.capacity());
    for (int64_t i = 0; i < nr_vertices; i++) {
        float x = read_float(file), y = read_float(file), z = read_float(file);
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
            vertex_map.push_back(mesh->add_vertex(Vertex(x, y, z)));
        } else {
            std::cout << "  error: refusing vertex " << i << " with a coordinate that is not finite [" << x
                      << ", " << y << ", " << z << "]" << std::endl;
            vertex_map.push_back(-1);
        }
        print_progress(file);
        if (file.current_char == 0) {
            std::cout << "  error reading vertices" << std::endl;
            return 0;
        }
    }
    std::cout << "  read " << nr_vertices << " vertices" << std::endl;
    reserve_for_bytes(mesh->faces, uint64_t(std::max<int64_t>(nr_faces, 0)), bytes_left(), kLeastLine);

    for (int64_t i = 0; i < nr_faces; i++) {
        char count[kNumberSize] = "";
        file.read_number(count);
        // Input that ends where a face should begin means the faces have run
        // out, just as when it ends after a face.
        if (!count[0] && file.current_char == 0)
            break;
        int64_t n = integer_from_text(count);
        Face face;
        if (n < 2 || n > 4) {
            std::cout << "Error: expecting 2-4 vertices per face, got " << n << std::endl;
            exit_program(1);
        }
        face.vertex_indices.reserve(size_t(n));
        for (int64_t k = 0; k < n; k++) {
            int64_t index = read_integer(file);
            if (index != -1)
                face.vertex_indices.push_back(saturate_to_int(index));
        }
        mesh->add_face(std::move(face));
        skip_rest_of_face_line(file);
        print_progress(file);
        if (file.current_char == 0)
            break;
    }
    file.close();
    std::cout << "\r  " << file.line_number << " lines read" << std::endl;
    resolve_vertex_indices(vertex_map);
    std::cout << "Read " << mesh->faces.size() << " faces, " << mesh->vertices.size() << " vertices." << std::endl;
    if (!mesh->materials.empty())
        std::cout << "Added " << mesh->materials.size() << " materials" << std::endl;
    return 1;
}

void OffMeshFile::save()
{
    std::cout << "OffMeshFile::save" << std::endl;
    std::unique_ptr<std::ofstream> out = create_file(file_name);
    if (!out)
        return;
    *out << std::fixed << std::setprecision(6);
    *out << "OFF\n";
    std::vector<int> used = find_used_vertices(-1);
    int nr_used = 0;
    std::vector<int> new_index = make_vertex_index_map(used, &nr_used);
    *out << nr_used << " " << mesh->get_nr_faces() << " " << mesh->edges.size() << "\n";

    for (size_t i = 0; i < mesh->vertices.size(); i++) {
        if (!used[i])
            continue;
        const Vector& p = mesh->vertices[i].position;
        *out << p.x << " " << p.y << " " << p.z << "\n";
    }
    std::cout << "  wrote " << nr_used << " vertices" << std::endl;

    int nr_written = 0;
    for (const Face& f : mesh->faces) {
        if (f.removed || f.vertex_indices.empty())
            continue;
        *out << f.vertex_indices.size() << " ";
        for (int v : f.vertex_indices)
            *out << new_index[v] << " ";
        *out << "\n";
        nr_written++;
    }
    std::cout << "  wrote " << nr_written << " faces" << std::endl;
    out->close();
}
