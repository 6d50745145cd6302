/*
 * Turns the bytes of a voxel file back into sizes and one 0/1 byte per voxel, so that files of
 * different types can be compared as equal grids. decode_voxel_file picks a decoder by type name;
 * the decoders take the sizes from a header, or from the caller's placement where the file has
 * none, and reduce the payload with runs or nonzero. Malformed input ends in an exception from a
 * checked read or in a grid that matches no real one. The decoders share no state, and text
 * headers are cut off the front of the data before the payload is read.
 */
#include "voxel_decoders.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace voxel_decoders {

namespace {

// Splits off n text lines from the front of data.
std::vector<std::string> take_lines(std::string& data, int n)
{
    // The result has n entries even when data has fewer lines: once no newline is left, the rest
    // becomes one line, data is emptied and the remaining lines are empty. Callers can therefore
    // index by line number.
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++) {
        size_t end = data.find('\n');
        lines.push_back(data.substr(0, end));
        data.erase(0, end == std::string::npos ? end : end + 1);
    }
    return lines;
}

std::string nonzero(const std::string& bytes)
{
    std::string set;
    for (char c : bytes)
        set += static_cast<char>(c != 0);
    return set;
}

// (code, length) pairs whose set voxels have the given code.
std::string runs(const std::string& data, size_t count, char set_code)
{
    std::string set;
    // Stopping at count keeps the type runs of a vt file out: for (0, 2) (1, 1) (4, 3) with count
    // 3 and set code 0 the result is 1, 1, 0 and (4, 3) is not read. A last run that is too long
    // is kept whole, so the length then differs from a correct grid's.
    for (size_t i = 0; i + 1 < data.size() && set.size() < count; i += 2)
        set += std::string(static_cast<unsigned char>(data[i + 1]),
                           static_cast<char>(data[i] == set_code));
    return set;
}

// Out-of-range reads throw, which fails the test that decodes.
int be16(const std::string& s, size_t at)
{
    // The casts stop bytes above 127 from being sign-extended, which would overwrite the high
    // byte. Bytes 1 and 2 give 258.
    return static_cast<unsigned char>(s.at(at)) << 8 | static_cast<unsigned char>(s.at(at + 1));
}
int be32(const std::string& s, size_t at)
{
    return be16(s, at) << 16 | be16(s, at + 2);
}

// A text header of header_lines lines whose line first, after skip
// characters, starts the sizes depth, height and width; then runs.
DecodedGrid decode_runs(std::string data, int header_lines, int first, size_t skip, char set_code)
{
    DecodedGrid d;
    auto lines = take_lines(data, header_lines);
    // Skipping is limited to the line's length because substr throws beyond it.
    std::string sizes = lines[first].substr(std::min(skip, lines[first].size()));
    // Joining the later lines lets one parser take both layouts: kubrel has all three sizes on one
    // line, vt has one on each of three lines. Extra words after the third number are not read.
    for (int i = first + 1; i < header_lines; i++)
        sizes += " " + lines[i];
    std::istringstream(sizes) >> d.depth >> d.height >> d.width;
    d.set = runs(data, size_t(d.width) * d.height * d.depth, set_code);
    return d;
}

DecodedGrid decode_hips(std::string data)
{
    DecodedGrid d;
    auto lines = take_lines(data, 12);
    std::istringstream(lines[2]) >> d.depth;
    std::istringstream(lines[4]) >> d.height;
    std::istringstream(lines[5]) >> d.width;
    d.set = nonzero(data);
    return d;
}

DecodedGrid decode_mira(const std::string& data)
{
    DecodedGrid d;
    // Sizes are stored high byte first, but the data offset below has its low byte first, so be16
    // cannot read it.
    d.depth = be16(data, 8);
    d.width = be16(data, 10);
    d.height = be16(data, 12);
    size_t offset = static_cast<unsigned char>(data.at(20)) |
                    static_cast<unsigned char>(data.at(21)) << 8;
    d.set = nonzero(data.substr(offset));
    return d;
}

// Sizes from a line "<key> width height depth" of a text header ending in last.
DecodedGrid decode_after_header(const std::string& data, const std::string& key,
                                const std::string& last)
{
    DecodedGrid d;
    size_t at = data.find(key), end = data.find(last);
    // The default sizes of -1 stay in place when either marker is absent.
    if (at == std::string::npos || end == std::string::npos)
        return d;
    // These headers list the fastest axis first, the reverse of the kubrel and vt order.
    std::istringstream(data.substr(at + key.size())) >> d.width >> d.height >> d.depth;
    d.set = nonzero(data.substr(end + last.size()));
    return d;
}

// The tags of the root compound, by name; byte arrays and strings by value,
// shorts as two bytes.
std::map<std::string, std::string> nbt_fields(const std::string& s)
{
    std::map<std::string, std::string> fields;
    // The root starts with a tag byte and a two-byte name length, so its fields begin after 3
    // bytes plus the name: at 12 for "Schematic".
    size_t at = 3 + be16(s, 1);
    while (s.at(at) != 0) {
        char tag = s[at];
        size_t name_length = be16(s, at + 1);
        std::string name = s.substr(at + 3, name_length);
        at += 3 + name_length;
        // Each branch must step over exactly its payload, since the next tag is found only by
        // position. The value is copied before at moves.
        if (tag == 2)
            fields[name] = s.substr(at, 2), at += 2;
        else if (tag == 8)
            fields[name] = s.substr(at + 2, be16(s, at)), at += 2 + be16(s, at);
        else if (tag == 7)
            fields[name] = s.substr(at + 4, be32(s, at)), at += 4 + be32(s, at);
        else if (tag == 9 && be32(s, at + 1) == 0)
            at += 5;
        else
            return {};
    }
    return fields;
}

DecodedGrid decode_schematic(const std::string& data)
{
    auto fields = nbt_fields(data);
    DecodedGrid d;
    d.width = be16(fields["Width"], 0);
    // The format's Length is the grid's height and its Height is the grid's depth. A missing field
    // reads as an empty string, on which be16 throws.
    d.height = be16(fields["Length"], 0);
    d.depth = be16(fields["Height"], 0);
    d.set = nonzero(fields["Blocks"]);
    if (fields["Data"] != std::string(d.set.size(), 0))
        d.set = "<bad data array>";
    return d;
}

// Element corners 1 and 7 are the voxel's corners (x, y, z) and
// (x+1, y+1, z+1), placed as grid says.
DecodedGrid decode_msh(const std::string& data, const GridPlacement& grid)
{
    const int width = grid.width, height = grid.height, depth = grid.depth;
    DecodedGrid d{width, height, depth, std::string(size_t(width) * height * depth, 0)};
    size_t nodes_at = data.find("$Nodes\n");
    if (nodes_at == std::string::npos)
        return {};
    std::istringstream in(data.substr(nodes_at + 7));
    int nodes = 0;
    in >> nodes;
    if (!in || nodes < 0)
        return {};
    // Nodes are numbered from 1, so slot 0 stays unused.
    std::vector<std::array<double, 3>> position(size_t(nodes) + 1);
    for (int i = 1; i <= nodes; i++) {
        int k;
        in >> k >> position[i][0] >> position[i][1] >> position[i][2];
        if (k != i)
            return {};
    }
    // Position p along an axis of n voxels, as a lattice coordinate.
    auto lattice = [&](double p, int axis, int n) {
        // Rounding absorbs the error of decimal text. With translation -1, scale 2 and n = 4,
        // position -0.5 gives 0.5 / 2 * 4 = 1.
        return std::lround((p - grid.translation[axis]) / grid.scale * n);
    };
    std::string word;
    int elements = 0;
    in >> word >> word >> elements;
    for (int e = 0; e < elements; e++) {
        int k, type, tags, tag1, tag2, corner[8];
        in >> k >> type >> tags >> tag1 >> tag2;
        for (int& c : corner)
            in >> c;
        if (!in || corner[0] < 1 || corner[0] > nodes || corner[6] < 1 || corner[6] > nodes)
            return {};
        auto& p = position[corner[0]];
        auto& q = position[corner[6]];
        long x = lattice(p[0], 0, depth), y = lattice(p[1], 1, width),
             z = lattice(p[2], 2, height);
        bool unit = lattice(q[0], 0, depth) == x + 1 && lattice(q[1], 1, width) == y + 1 &&
                    lattice(q[2], 2, height) == z + 1;
        bool inside = x >= 0 && x < depth && y >= 0 && y < width && z >= 0 && z < height;
        // Type 5 is the eight-node hexahedron. The inside test has to come before the write below,
        // which would otherwise index past the set string.
        if (k != e + 1 || type != 5 || !unit || !inside)
            return {};
        d.set[size_t(x) * width * height + size_t(z) * width + y] = 1;
    }
    return d;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const DecodedGrid& grid)
{
    out << grid.depth << " x " << grid.height << " x " << grid.width << ": ";
    // Printable marks let a failed comparison show the grid, since the raw bytes 0 and 1 are not
    // readable.
    for (char c : grid.set)
        out << (c ? '1' : '.');
    return out;
}

GridPlacement kubrel_placement(const std::string& bytes)
{
    GridPlacement grid;
    std::istringstream in(bytes);
    std::string word;
    in >> word >> word >> word >> grid.depth >> grid.height >> grid.width >> word >>
        grid.translation[0] >> grid.translation[1] >> grid.translation[2] >> word >> grid.scale;
    return grid;
}

std::string gunzip_file(const std::string& path)
{
    std::string raw = read_file(path);
    // The magic bytes are checked first because gzread passes a file that is not gzip through
    // unchanged.
    if (raw.size() < 2 || raw[0] != '\x1f' || raw[1] != '\x8b')
        return "<not gzip>";
    gzFile in = gzopen(path.c_str(), "rb");
    std::string out;
    char block[4096];
    int n;
    while ((n = gzread(in, block, sizeof block)) > 0)
        out.append(block, n);
    gzclose(in);
    return out;
}

DecodedGrid decode_voxel_file(const std::string& type, const std::string& path,
                              const GridPlacement& grid)
{
    if (type == "schematic")
        return decode_schematic(gunzip_file(path));
    std::string data = read_file(path);
    // Five header lines, sizes in the second after "dim ", and only the value 1 counts as set.
    if (type == "kubrel")
        return decode_runs(data, 5, 1, 4, 1);
    // Four header lines with bare sizes from the second on, and 0 marks a set voxel.
    if (type == "vt")
        return decode_runs(data, 4, 1, 0, 0);
    if (type == "hips")
        return decode_hips(data);
    if (type == "mira")
        return decode_mira(data);
    if (type == "raw")
        return DecodedGrid{grid.width, grid.height, grid.depth, nonzero(data)};
    if (type == "vtk")
        return decode_after_header(data, "DIMENSIONS ", "LOOKUP_TABLE default\n");
    if (type == "nrrd")
        return decode_after_header(data, "sizes: ", "\n\n");
    if (type == "msh")
        return decode_msh(data, grid);
    return DecodedGrid{-1, -1, -1, "<unknown type " + type + ">"};
}

}  // namespace voxel_decoders
