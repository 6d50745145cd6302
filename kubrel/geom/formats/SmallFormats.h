// Internal to kubrel_geom: the rules the small mesh formats share (opening,
// progress lines, writer headings, which faces a writer writes).
#pragma once

#include "file/Tokenfile.h"
#include "geom/Mesh.h"
#include "geom/MeshFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace small_formats {

// Opens name; prints "Error opening [name]" when it cannot.
inline bool open_text(Tokenfile& file, const std::string& name)
{
    if (file.open(name))
        return true;
    std::cout << "Error opening [" << name << "]" << std::endl;
    return false;
}

inline void progress(const Tokenfile& file)
{
    if (file.line_number % 100 == 0)
        std::cout << "\r  " << file.line_number << " lines read" << std::flush;
}

// Closes the file and prints the line count and the mesh's sizes.
inline void finish_tokens(Tokenfile& file, const Mesh& mesh)
{
    file.close();
    std::cout << "\r  " << file.line_number << " lines read" << std::endl;
    std::cout << "Read " << mesh.faces.size() << " faces, " << mesh.vertices.size() << " vertices." << std::endl;
}

// Prints "MeshFile::save_<format>(name)" and creates the file; null when it
// cannot be created.
inline std::unique_ptr<std::ofstream> start_writer(const char* format, const std::string& name)
{
    std::cout << "MeshFile::save_" << format << "(" << name << ")" << std::endl;
    return MeshFile::create_file(name);
}

inline void end_writer(std::unique_ptr<std::ofstream>& out)
{
    out->close();
    out.reset();
    std::cout << "  done" << std::endl;
}

// The faces a writer writes: not removed and not empty.
inline bool written(const Face& f)
{
    return !f.removed && !f.vertex_indices.empty();
}

// The little-endian IEEE single-precision float at bytes.
inline float little_endian_float(const unsigned char* bytes)
{
    const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Every vertex number of the file maps to itself.
inline std::vector<int> identity_map(size_t count)
{
    std::vector<int> map(count);
    std::iota(map.begin(), map.end(), 0);
    return map;
}

}  // namespace small_formats
