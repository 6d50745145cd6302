// ALGORITHM: a DXF text is a list of (group code, value) pairs, one per line.
// The reader scans tokens for the entity names 3DFACE, POLYLINE and POINT.
// Inside a 3DFACE the group codes 10..13, 20..23 and 30..33 give x, y and z
// of corners 0..3, and the value of code 33 ends the entity; inside a POINT
// codes 10, 20 and 30 give the point and code 30 ends it. The value of any
// other group code is read as one token and dropped.

#include "geom/formats/DxfMeshFile.h"
#include "file/printable_text.h"

#include "file/Tokenfile.h"
#include "geom/Mesh.h"
#include "geom/formats/VertexNumbering.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Group codes of a 3DFACE: 10 + corner for x, 20 + corner for y, 30 + corner for z.
constexpr double kFirstCornerCode = 10;
constexpr double kLastFaceCode = 33;
constexpr double kLastPointCode = 30;

double read_value(Tokenfile& file)
{
    char text[Tokenfile::token_size] = "";
    file.read_number(text);
    return std::atof(text);
}

// Reads group codes and values up to the value of last_code into corners;
// a POINT stores every coordinate into corner 0 whatever the code's last
// digit. False when the input ends first: the entity is then incomplete and
// dropped.
bool read_corners(Tokenfile& file, Vector (&corners)[4], double last_code, bool point)
{
    char token[Tokenfile::token_size];
    for (;;) {
        if (file.current_char == 0)
            return false;
        double code = read_value(file);
        if (code >= kFirstCornerCode && code <= last_code) {
            int c = static_cast<int>(code);
            double value = read_value(file);
            int corner = point ? 0 : c % 10;
            if (corner <= 3) {
                double* xyz[3] = {&corners[corner].x, &corners[corner].y, &corners[corner].z};
                *xyz[c / 10 - 1] = value;
            }
            if (c == static_cast<int>(last_code))
                return true;
        } else {
            file.get_token(token, 0);
        }
    }
}

}  // namespace

DxfMeshFile::DxfMeshFile(Mesh* mesh, const std::string& file_name) : MeshFile(mesh, file_name) {}

int DxfMeshFile::load()
{
    std::cout << "DxfMeshFile::load" << std::endl;
    Tokenfile file;
    if (!open_tokens(file))
        return 0;
    VertexNumbering numbering;
    int nr_quads = 0;
    int progress_line = 100;
    char token[Tokenfile::token_size];
    while (file.current_char != 0) {
        file.get_token(token, 0);
        if (std::strcmp(token, "3DFACE") == 0) {
            Vector corners[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            if (read_corners(file, corners, kLastFaceCode, false)) {
                bool triangle = corners[2] == corners[3];
                int numbers[4];
                for (int k = 0; k < (triangle ? 3 : 4); k++)
                    numbers[k] = numbering.add(*mesh, corners[k].x, corners[k].y, corners[k].z);
                Face face;
                face.vertex_indices = {numbers[0], numbers[1], numbers[2]};
                mesh->add_face(std::move(face));
                if (!triangle) {
                    nr_quads++;
                    Face second;
                    second.vertex_indices = {numbers[0], numbers[2], numbers[3]};
                    mesh->add_face(std::move(second));
                }
            }
        } else if (std::strcmp(token, "POLYLINE") == 0) {
            file.report_location(0);
            std::cout << "  " << printable_text(token) << " not supported" << std::endl;
        } else if (std::strcmp(token, "POINT") == 0) {
            Vector corners[4] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
            if (read_corners(file, corners, kLastPointCode, true)) {
                read_value(file);
                int v = numbering.add(*mesh, corners[0].x, corners[0].y, corners[0].z);
                Face face;
                face.add_triangle(v, v, v);
                mesh->add_face(std::move(face));
            }
        }
        file.skip_separators_and_comments();
        if (file.line_number >= progress_line) {
            std::cout << "\r  " << file.line_number << " lines read" << std::flush;
            progress_line += 100;
        }
    }
    file.close();
    std::cout << "\r  " << file.line_number << " lines read" << std::endl;
    resolve_vertex_indices(numbering.map);
    std::cout << "Read " << mesh->faces.size() << " faces, " << mesh->vertices.size()
              << " vertices." << std::endl;
    std::cout << "  " << nr_quads << " quads were converted to triangles" << std::endl;
    return 1;
}

void DxfMeshFile::save()
{
    std::cout << "DxfMeshFile::save" << std::endl;
    std::cout << "MeshFile::save_dxf(" << file_name << ")" << std::endl;
    std::unique_ptr<std::ofstream> out = create_file(file_name);
    if (!out)
        return;
    *out << "0\nSECTION\n2\nENTITIES\n";
    *out << std::fixed;
    int written = 0;
    for (const Face& face : mesh->faces) {
        if (face.vertex_indices.empty())
            continue;
        *out << "0\n3DFACE\n8\nlayer\n62\n0\n";
        auto put_corner = [&](int k, int index) {
            const Vector& p = mesh->vertices[index].position;
            *out << 10 + k << "\n" << p.x << "\n" << 20 + k << "\n" << p.y << "\n" << 30 + k << "\n"
                 << p.z << "\n";
        };
        for (int k = 0; k < face.nr_vertices(); k++)
            put_corner(k, face.vertex_indices[k]);
        put_corner(3, face.vertex_indices.back());
        written++;
    }
    *out << "0\nENDSEC\n0\nEOF\n";
    std::cout << "  wrote " << written << " faces" << std::endl;
    out->close();
}

void DxfMeshFile::close()
{
    std::cout << "DxfMeshFile::close" << std::endl;
}
