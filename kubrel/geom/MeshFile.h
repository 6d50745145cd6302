#pragma once

#include "geom/MeshRef.h"
#include "math/Vector.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The reader and writer of one mesh file; each format overrides load and
// save. The mesh is not owned.
class Tokenfile;

class MeshFile : public MeshRef {
public:
    // The path that load and save open.
    std::string file_name;
    // Set by nothing here; the small formats read and write this file instead.
    std::string alt_file_name;
    // Thousands of points the point-sample writer draws.
    int sample_thousands = 1;
    std::vector<Vector> sample_points;

    MeshFile(Mesh* mesh, const std::string& file_name);
    virtual ~MeshFile();

    // Reads the file into the mesh: 1 on success, 0 on failure.
    virtual int load();
    // Writes the mesh to the file.
    virtual void save();
    // Number of top-level scene nodes of the last load: every face's
    // top_node lies below it. 0 for formats without a scene.
    virtual int get_nr_top_nodes() const;

    // A new output stream on name (truncating), or null after printing
    // "  could not create file".
    static std::unique_ptr<std::ofstream> create_file(const std::string& name);
    // One flag per vertex: 1 when a face that is not removed uses it. The
    // argument is ignored (callers pass -1).
    std::vector<int> find_used_vertices(int ignored) const;
    // New numbers from 0 for the used vertices in order, -1 for the others;
    // the number of used vertices goes to *count.
    std::vector<int> make_vertex_index_map(const std::vector<int>& used, int* count) const;

protected:
    // For readers, once after loading: rewrites the index of every face from
    // number first_face on through vertex_map (the file's vertex numbers to
    // mesh indices, -1 for a vertex the reader refused) and drops every face
    // that names a number outside the map or a refused vertex, printing a
    // line for each. Returns the number of faces dropped.
    int resolve_vertex_indices(const std::vector<int>& vertex_map, int first_face = 0);
    // The start of a token reader's load: opens file_name, empties the mesh
    // and starts reading. False (after "Error opening [name]") when the file
    // cannot be opened; the mesh is then unchanged.
    bool open_tokens(Tokenfile& file);
};

// The IEEE single-precision float whose bytes are those of bits in reverse order.
float float_from_big_endian(int32_t bits);
