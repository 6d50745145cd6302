#include "geom/formats/ObjMeshFile.h"
#include "file/printable_text.h"

#include "file/Tokenfile.h"
#include "file/number_text.h"
#include "geom/Mesh.h"
#include "geom/formats/MeshFileSettings.h"
#include "geom/formats/VertexNumbering.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <vector>

namespace {

// "/" separates the indices of a face and the line end ends a face, so both
// come back as tokens; "\" continues a face on the next line.
const char kObjSpecialTokens[5][Tokenfile::special_entry_size] = {"-", "\n", "/", "\\", ""};

// Segments of more than this many faces are split by split_large_segments.
constexpr int kMaxSegmentFaces = 50000;

// Carry the renumbering from write_vertices to write_faces.
std::vector<int> used_vertex_flags;
std::vector<int> vertex_index_map;

bool is_digits(const char* text)
{
    if (*text == 0)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// Reads past an optional "-" and the index after it (texture or normal).
void skip_index(Tokenfile& file, char* token)
{
    file.get_token(token, 0);
    if (std::strcmp(token, "-") == 0)
        file.get_token(token, 0);
}

// Whether the next token is "/", the one special token that starts with
// '/'. Skips what any next token would skip, and costs no look-ahead: a face
// line asks this after each of its numbers.
bool next_is_slash(Tokenfile& file)
{
    return file.skip_separators_and_comments() == '/';
}

// Reads the references of one face after "f" up to the end of its line.
// A reference that is not a number is reported and makes the face bad.
Face read_face(Tokenfile& file, int nr_vertices, bool& bad)
{
    Face face;
    char token[Tokenfile::token_size];
    bad = false;
    for (;;) {
        file.get_token(token, 0);
        if (std::strcmp(token, "\\") == 0) {
            file.get_token(token, 0);  // the line end
            file.get_token(token, 0);
        }
        if (std::strcmp(token, "\n") == 0 || (token[0] == 0 && file.current_char == 0))
            break;
        int sign = 1;
        if (std::strcmp(token, "-") == 0) {
            file.get_token(token, 0);
            sign = -1;
        }
        if (!is_digits(token)) {
            file.report_location(0);
            std::cout << "bad vertex reference [" << (sign < 0 ? "-" : "") << printable_text(token) << "]"
                      << std::endl;
            bad = true;
        }
        // Held in 64 bits so that no reference overflows; one outside the
        // vertex list is dropped with its face after loading.
        long long value = sign * strtoll_value(token);
        long long index = value < 0 ? value + nr_vertices : value - 1;
        face.vertex_indices.push_back(index < -1 || index > INT32_MAX ? -1 : static_cast<int>(index));

        if (!next_is_slash(file))
            continue;
        file.get_token(token, 0);
        if (!next_is_slash(file))
            skip_index(file, token);  // texture index
        if (!next_is_slash(file))
            continue;
        file.get_token(token, 0);
        int c = file.get_char();
        if (c != 0)
            file.move_back();
        if (!file.is_separator(c))
            skip_index(file, token);  // normal index
    }
    return face;
}

}  // namespace

ObjMeshFile::ObjMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

int ObjMeshFile::load()
{
    std::cout << "ObjMeshFile::load(" << printable_text(file_name) << ")" << std::endl;
    Tokenfile file;
    if (!file.open(file_name)) {
        std::cout << "Error: could not find the file [" << printable_text(file_name) << "]" << std::endl;
        return 0;
    }
    // Face entries such as 1//2 hold a double slash.
    Tokenfile::allow_slash_comments = 0;
    mesh->clear();
    file.start_reading();
    file.separators = ", \t\r";
    file.set_special_tokens(&kObjSpecialTokens[0][0]);

    VertexNumbering numbering;
    // Vertex and face lines come in runs of lines of about one length: once
    // some of a run are read, room for as many more as the rest of the file
    // holds at their mean length (and a fiftieth) is made in one step. It
    // is an estimate (faces follow the vertices, and their numbers grow
    // longer), so it takes address space and not memory until it is used.
    constexpr size_t kMeasuredLines = 65536;
    std::error_code size_error;
    const uint64_t file_size = std::filesystem::file_size(file_name, size_error);
    int64_t vertices_start = -1, faces_start = -1;  // text bytes read at the first of each
    size_t nr_vertex_lines = 0, nr_face_lines = 0;
    const auto make_room = [&](auto& list, int64_t start) {
        if (size_error || file_size <= uint64_t(file.text_bytes))
            return;
        const uint64_t span = uint64_t(file.text_bytes - start);
        const uint64_t line = std::max<uint64_t>(span * 50 / (uint64_t(kMeasuredLines) * 51), 1);
        list.reserve(list.size() + size_t((file_size - uint64_t(file.text_bytes)) / line));
    };
    int group = -1;
    std::set<std::string> warned;
    char keyword[Tokenfile::token_size];
    char token[Tokenfile::token_size];
    while (file.current_char != 0) {
        file.get_token(keyword, 0);
        if (std::strcmp(keyword, "v") == 0) {
            if (vertices_start < 0)
                vertices_start = file.text_bytes;
            if (++nr_vertex_lines == kMeasuredLines)
                make_room(mesh->vertices, vertices_start);
            double xyz[3];
            for (double& c : xyz) {
                char number[Tokenfile::token_size] = "";
                file.read_number(number);
                c = static_cast<float>(atof_value(number));
            }
            numbering.add(*mesh, xyz[0], xyz[1], xyz[2]);
            file.expect_char('\n');
        } else if (std::strcmp(keyword, "vt") == 0) {
            file.read_until('\n');
        } else if (std::strcmp(keyword, "vn") == 0) {
            for (int k = 0; k < 3; k++)
                file.read_number(token);
        } else if (std::strcmp(keyword, "f") == 0) {
            if (faces_start < 0)
                faces_start = file.text_bytes;
            if (++nr_face_lines == kMeasuredLines)
                make_room(mesh->faces, faces_start);
            bool bad;
            Face face = read_face(file, static_cast<int>(numbering.map.size()), bad);
            if (!bad) {
                if (group >= 0)
                    face.def_group = group;
                mesh->add_face(std::move(face));
            }
        } else if (std::strcmp(keyword, "g") == 0) {
            group++;
            file.read_until('\n');
        } else if (std::strcmp(keyword, "s") == 0) {
            file.get_token(token, 0);
            std::cout << "  ignoring smooth shading directive [s " << printable_text(token) << "]"
                      << std::endl;
        } else if (std::strcmp(keyword, "mtllib") == 0) {
            char library[256];
            file.read_line(library, sizeof library);
            std::cout << "material library: " << library << std::endl;
        } else if (std::strcmp(keyword, "usemtl") == 0) {
            file.get_token(token, 0);
        } else if (std::strcmp(keyword, "\n") != 0) {
            if (warned.insert(keyword).second) {
                file.report_location(0);
                std::cout << "Warning: do not know how to handle [" << keyword << "]" << std::endl;
            }
            file.read_until('\n');
        }
        file.skip_separators_and_comments();
        if (file.line_number % 100 == 0)
            std::cout << "\r  " << file.line_number << " lines read" << std::flush;
    }
    file.close();
    std::cout << "\r  " << file.line_number << " lines read" << std::endl;
    resolve_vertex_indices(numbering.map);
    std::cout << "Read " << mesh->faces.size() << " faces, " << mesh->vertices.size()
              << " vertices." << std::endl;
    return 1;
}

int ObjMeshFile::write_vertices(std::ostream& out)
{
    std::cout << "ObjMeshFile::write_vertices:";
    used_vertex_flags = find_used_vertices(-1);
    int count;
    vertex_index_map = make_vertex_index_map(used_vertex_flags, &count);
    int written = 0;
    for (size_t i = 0; i < mesh->vertices.size(); i++) {
        if (!used_vertex_flags[i])
            continue;
        const Vector& p = mesh->vertices[i].position;
        out << "v " << p.x << " " << p.y << " " << p.z << "\n";
        written++;
    }
    std::cout << "  wrote " << written << " vertices" << std::endl;
    return written;
}

void ObjMeshFile::write_faces(std::ostream& out, int offset)
{
    std::cout << "ObjMeshFile::write_faces:";
    int written = 0;
    for (const Face& face : mesh->faces) {
        if (face.removed || face.vertex_indices.empty())
            continue;
        out << "f";
        for (int index : face.vertex_indices)
            out << " " << offset + vertex_index_map[index] + 1;
        out << "\n";
        written++;
    }
    std::cout << "  wrote " << written << " faces" << std::endl;
    used_vertex_flags.clear();
    vertex_index_map.clear();
}

void ObjMeshFile::save()
{
    std::cout << "ObjMeshFile::save(" << printable_text(file_name) << ")" << std::endl;
    if (segment_mode) {
        save_segments();
        return;
    }
    write_file(true);
}

bool ObjMeshFile::write_file(bool with_counts)
{
    std::unique_ptr<std::ofstream> out = create_file(file_name);
    if (!out)
        return false;
    *out << std::fixed;
    if (with_counts) {
        *out << "# " << mesh->vertices.size() << "\n";
        *out << "# " << mesh->get_nr_faces() << "\n";
    }
    write_vertices(*out);
    write_faces(*out, 0);
    out->close();
    return true;
}

void ObjMeshFile::save_segments()
{
    std::cout << "segment_separate_files = " << segment_separate_files << std::endl;
    std::unique_ptr<std::ofstream> single;
    if (segment_separate_files) {
        std::cout << "  saving segment files, " << mesh->face_groups.size() << " segments"
                  << std::endl;
    } else {
        std::cout << "  saving segments in single file" << std::endl;
        single = create_file(file_name);
        if (!single)
            return;
        *single << std::fixed;
    }
    const std::string kept_name = file_name;
    int vertex_offset = 0, sub_group_number = 0, file_number = 0;

    for (size_t i = 0; i < mesh->face_groups.size(); i++) {
        const std::vector<int>& members = mesh->face_groups[i]->faces;
        const int n = static_cast<int>(members.size());
        std::cout << "group " << i << " # faces: " << n;
        int nr_sub_groups = 1, per_sub_group = n;
        if (split_large_segments) {
            nr_sub_groups = n / kMaxSegmentFaces + 1;
            per_sub_group = n / nr_sub_groups;
            if (nr_sub_groups > 1) {
                std::cout << "  WARNING: nr_faces = " << n << " > " << kMaxSegmentFaces << "!"
                          << std::endl;
                std::cout << "  nr_sub_groups: " << nr_sub_groups
                          << ", faces_per_sub: " << per_sub_group << std::endl;
            }
        }
        for (int k = 0; k < nr_sub_groups; k++) {
            if (single) {
                *single << "g group" << sub_group_number++ << "\n";
                std::cout << std::endl;
            }
            for (Face& face : mesh->faces)
                face.removed = 1;
            int end = k == nr_sub_groups - 1 ? n : (k + 1) * per_sub_group;
            for (int m = k * per_sub_group; m < end; m++)
                mesh->faces[members[m]].removed = 0;

            if (single) {
                int written = write_vertices(*single);
                write_faces(*single, vertex_offset);
                vertex_offset += written;
                continue;
            }
            file_name = kept_name;
            size_t at = file_name.find(".obj");
            std::string suffix = "_";
            suffix += std::to_string(file_number);
            suffix += ".obj";
            if (at != std::string::npos)
                file_name.replace(at, 4, suffix);
            else
                file_name += suffix;
            std::cout << "  writing to [" << printable_text(file_name) << "]" << std::endl;
            file_number++;
            if (!write_file(false))
                return;
        }
    }
    if (single)
        single->close();
}
