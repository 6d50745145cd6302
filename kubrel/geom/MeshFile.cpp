/*
 * Supplies what mesh readers and writers share; load, save and get_nr_top_nodes do no work here.
 * For writing, find_used_vertices flags the vertices that unremoved faces use and
 * make_vertex_index_map numbers them without gaps. For reading, open_tokens empties the mesh and
 * starts the token file, and resolve_vertex_indices turns a file's vertex numbers into mesh
 * indices once faces and map are complete.
 */
#include "geom/MeshFile.h"

#include "file/Tokenfile.h"

#include "geom/Mesh.h"

#include <algorithm>
#include <cstring>
#include <iostream>

MeshFile::MeshFile(Mesh* mesh, const std::string& file_name) : MeshRef(mesh), file_name(file_name) {}

MeshFile::~MeshFile() = default;

int MeshFile::load()
{
    return 0;
}

void MeshFile::save() {}

int MeshFile::get_nr_top_nodes() const
{
    return 0;
}

// An existing file of that name is emptied. The caller must test for null, the result when the
// file cannot be opened.
std::unique_ptr<std::ofstream> MeshFile::create_file(const std::string& name)
{
    auto out = std::make_unique<std::ofstream>(name, std::ios::out | std::ios::trunc);
    if (out->good())
        return out;
    std::cout << "  could not create file" << std::endl;
    return nullptr;
}

std::vector<int> MeshFile::find_used_vertices(int) const
{
    std::vector<int> used(mesh->vertices.size(), 0);
    for (const Face& f : mesh->faces)
        if (!f.removed)
            for (int v : f.vertex_indices)
                used[v] = 1;
    return used;
}

// Flags {1, 0, 1} give the map {0, -1, 1} and a count of 2. used needs an entry for each mesh
// vertex.
std::vector<int> MeshFile::make_vertex_index_map(const std::vector<int>& used, int* count) const
{
    std::vector<int> map(mesh->vertices.size(), -1);
    int next = 0;
    for (size_t i = 0; i < map.size(); i++)
        if (used[i])
            map[i] = next++;
    *count = next;
    return map;
}

// Faces from first_face on are rewritten and compacted in one pass, with kept trailing at the next
// free place. With the map {0, -1, 1}, face (0, 2) becomes (0, 1), while a face using 1 or 3 is
// dropped. Run it once per face, since a second pass would map indices already mapped. Faces
// behind a dropped one move down, so face indices taken earlier no longer fit.
int MeshFile::resolve_vertex_indices(const std::vector<int>& vertex_map, int first_face)
{
    const int64_t nr_numbers = static_cast<int64_t>(vertex_map.size());
    FaceList& faces = mesh->faces;
    int dropped = 0;
    auto kept = faces.begin() + first_face;
    for (auto it = kept; it != faces.end(); ++it) {
        Face& f = *it;
        const char* fault = nullptr;
        int bad = 0;
        for (int& v : f.vertex_indices) {
            if (v < 0 || v >= nr_numbers) {
                fault = "vertex index out of range";
            } else if (vertex_map[v] < 0) {
                fault = "refused vertex";
            } else {
                v = vertex_map[v];
                continue;
            }
            bad = v;
            break;
        }
        if (fault) {
            std::cout << "  error: dropping face " << (it - faces.begin()) << " with " << fault << " [" << bad
                      << "]" << std::endl;
            dropped++;
        } else {
            if (kept != it)
                *kept = std::move(f);
            ++kept;
        }
    }
    faces.erase(kept, faces.end());
    return dropped;
}

// bits must hold the four bytes in file order; reversing them suits a little-endian host, where 3F
// 80 00 00 becomes 1.0. memcpy avoids reading an int through a float pointer.
float float_from_big_endian(int32_t bits)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &bits, 4);
    std::reverse(bytes, bytes + 4);
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

bool MeshFile::open_tokens(Tokenfile& file)
{
    if (!file.open(file_name)) {
        std::cout << "Error opening [" << file_name << "]" << std::endl;
        return false;
    }
    // Reached only after a successful open, so a file that cannot be opened leaves the mesh as it
    // was.
    mesh->clear();
    file.start_reading();
    return true;
}
