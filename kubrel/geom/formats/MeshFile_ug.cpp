// The vertex-id format: "v" name x y z ";" and "f" [name] "(" vertex names ")" ... ";".
#include "geom/formats/SmallFormats.h"
#include "geom/formats/VertexId.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace small_formats;

namespace {

// Loads and saves meshes whose faces refer to vertices by name. The loader fills a sorted table of
// names and mesh indices from the "v" statements and searches it for each "f" statement, so a
// vertex has to come before the faces that use it. An unknown statement or vertex name ends
// loading with 0, and what was read until then stays in the mesh.
const char kUgSpecialTokens[4][Tokenfile::special_entry_size] = {";", "(", ")", ""};

}  // namespace

int MeshFile::load_ug()
{
    Tokenfile file;
    if (!open_text(file, alt_file_name))
        return 0;
    file.set_special_tokens(kUgSpecialTokens[0]);
    mesh->clear();
    file.start_reading();
    // Sorted by name; a name given again goes in front and hides the earlier one.
    std::vector<VertexId> table;
    char token[Tokenfile::token_size];
    while (file.current_char != 0) {
        file.get_token(token, 0);
        if (std::strcmp(token, "v") == 0) {
            file.get_token(token, 0);
            // Built before add_vertex below, while the list size is still the index the new vertex
            // will get.
            const VertexId id(token, static_cast<int>(mesh->vertices.size()));
            table.insert(std::lower_bound(table.begin(), table.end(), id), id);
            float xyz[3];
            for (float& c : xyz) {
                char number[Tokenfile::token_size] = "";
                file.read_number(number);
                c = static_cast<float>(std::atof(number));
            }
            mesh->add_vertex(Vertex(xyz[0], xyz[1], xyz[2]));
            file.expect_char(';');
        } else if (std::strcmp(token, "f") == 0) {
            Face face;
            std::string face_name = "[no id]";
            file.get_token(token, 0);
            // The face name is optional: either the bracket is already read, or this token is the
            // name and the bracket must follow. The name serves only the error message.
            if (std::strcmp(token, "(") != 0) {
                face_name = token;
                file.expect_char('(');
            }
            while (file.get_token(token, 0) && std::strcmp(token, ")") != 0) {
                // The search goes by name, so the index is just a filler.
                const VertexId wanted(token, -1);
                auto found = std::lower_bound(table.begin(), table.end(), wanted);
                // lower_bound gives the first name not below the wanted one. With "a" and "c" in
                // the table, "b" lands on "c", and "b" < "c" shows that it is absent.
                if (found == table.end() || wanted < *found) {
                    file.report_location(0);
                    std::cout << "Could not find vertex id [" << token << "] for face" << face_name << "]"
                              << std::endl;
                    return 0;
                }
                face.vertex_indices.push_back(found->index);
            }
            // Whatever stands between the closing bracket and the semicolon is dropped.
            file.read_until(';');
            mesh->add_face(std::move(face));
        } else if (token[0] != 0) {
            file.report_location(0);
            std::cout << "Do not know how to handle [" << token << "]" << std::endl;
            return 0;
        }
        file.skip_separators_and_comments();
        progress(file);
    }
    finish_tokens(file, *mesh);
    return 1;
}

void MeshFile::save_ug()
{
    auto out = start_writer("ug", alt_file_name);
    if (!out)
        return;
    const std::vector<int> used = find_used_vertices(-1);
    int count = 0;
    // Names carry the list position i, so leaving out unused vertices needs no renumbering. If
    // only 0 and 2 are used, the file defines v0 and v2, and the faces name them the same way.
    for (size_t i = 0; i < mesh->vertices.size(); i++)
        if (used[i]) {
            const Vector& p = mesh->vertices[i].position;
            *out << "v v" << i << " " << p.x << " " << p.y << " " << p.z << ";" << std::endl;
            count++;
        }
    std::cout << "  wrote " << count << " vertices" << std::endl;
    count = 0;
    for (const Face& f : mesh->faces)
        if (written(f)) {
            *out << "f ( ";
            for (int v : f.vertex_indices)
                *out << "v" << v << " ";
            *out << ");" << std::endl;
            count++;
        }
    std::cout << "  wrote " << count << " faces" << std::endl;
    end_writer(out);
}
