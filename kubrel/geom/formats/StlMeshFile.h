#pragma once

#include "geom/MeshFile.h"

#include <ostream>
#include <string>

struct Face;

// STL files: reads ASCII and binary STL, writes binary STL, one ASCII file, or
// one ASCII file per face group or per DefNameGroup record. Vertices are not
// shared: every triangle corner becomes a vertex of its own.
//
// Binary STL, little-endian: an 80-byte header, a uint32 record count, then
// 50-byte records of a float32 normal, three float32 corners and a uint16
// attribute word.
class StlMeshFile : public MeshFile {
public:
    // Nonzero: the ASCII writer writes one file per face group.
    int split_groups = 0;
    // 1 binary, 0 ASCII: set by load from the first five bytes ("solid" is
    // ASCII, so a binary header that starts with it is read as ASCII).
    int is_binary = 1;
    // True: load trusts is_binary without looking at the file.
    bool type_was_set = false;

    StlMeshFile(Mesh* mesh, const std::string& file_name);

    // 1 when a reader ran, 0 when the file could not be opened.
    int load() override;
    void save() override;

    // Clears the mesh first; 0 when the file cannot be opened.
    int load_ascii(const std::string& name);
    // Appends to the mesh; stops at the first short record.
    int load_binary(const std::string& name);
    // base: the file name without its extension.
    void save_ascii(const std::string& base);
    void save_binary(const std::string& base);

    // The faces at positions first..last (not removed) between solid lines.
    void write_group(std::ostream& out, int first, int last);
    // The faces of one face group, or of all groups when group is -1.
    void write_group(std::ostream& out, int group);

private:
    void write_facet(std::ostream& out, const Face& face);
};
