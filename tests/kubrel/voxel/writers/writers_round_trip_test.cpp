// Every format, decoded by a reader of its own description, gives back the
// set voxels of the grid it was written from.
#include "writer_test_util.h"

#include <array>
#include <cmath>
#include <map>
#include <sstream>

namespace {

using namespace writer_test;

// A decoded grid: sizes and one byte 0/1 per voxel in the grid's order.
struct Decoded {
    int width = -1, height = -1, depth = -1;
    std::string set;
    bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& d)
{
    out << d.depth << " x " << d.height << " x " << d.width << ": ";
    for (char c : d.set)
        out << (c ? '1' : '.');
    return out;
}

// Splits off n text lines from the front of data.
std::vector<std::string> take_lines(std::string& data, int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; i++) {
        size_t end = data.find('\n');
        lines.push_back(data.substr(0, end));
        data.erase(0, end + 1);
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
    for (size_t i = 0; i + 1 < data.size() && set.size() < count; i += 2)
        set += std::string(static_cast<unsigned char>(data[i + 1]),
                           static_cast<char>(data[i] == set_code));
    return set;
}

int be16(const std::string& s, size_t at)
{
    return static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]);
}
int be32(const std::string& s, size_t at)
{
    return be16(s, at) << 16 | be16(s, at + 2);
}

// A text header of header_lines lines whose line first, after skip
// characters, starts the sizes depth, height and width; then runs.
Decoded decode_runs(std::string data, int header_lines, int first, size_t skip, char set_code)
{
    Decoded d;
    auto lines = take_lines(data, header_lines);
    std::string sizes = lines[first].substr(skip);
    for (int i = first + 1; i < header_lines; i++)
        sizes += " " + lines[i];
    std::istringstream(sizes) >> d.depth >> d.height >> d.width;
    d.set = runs(data, size_t(d.width) * d.height * d.depth, set_code);
    return d;
}

Decoded decode_hips(std::string data)
{
    Decoded d;
    auto lines = take_lines(data, 12);
    d.depth = std::stoi(lines[2]);
    d.height = std::stoi(lines[4]);
    d.width = std::stoi(lines[5]);
    d.set = nonzero(data);
    return d;
}

Decoded decode_mira(std::string data)
{
    Decoded d;
    d.depth = be16(data, 8);
    d.width = be16(data, 10);
    d.height = be16(data, 12);
    size_t offset = static_cast<unsigned char>(data[20]) | static_cast<unsigned char>(data[21])
                                                               << 8;
    d.set = nonzero(data.substr(offset));
    return d;
}

// Sizes from a line "<key> width height depth" of a text header ending in last.
Decoded decode_after_header(std::string data, const std::string& key, const std::string& last)
{
    Decoded d;
    size_t at = data.find(key);
    std::istringstream(data.substr(at + key.size())) >> d.width >> d.height >> d.depth;
    d.set = nonzero(data.substr(data.find(last) + last.size()));
    return d;
}

// The tags of the root compound, by name; byte arrays and strings by value,
// shorts as two bytes.
std::map<std::string, std::string> nbt_fields(const std::string& s)
{
    std::map<std::string, std::string> fields;
    size_t at = 3 + be16(s, 1);
    while (s[at] != 0) {
        char tag = s[at];
        size_t name_length = be16(s, at + 1);
        std::string name = s.substr(at + 3, name_length);
        at += 3 + name_length;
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

Decoded decode_schematic(const std::string& data)
{
    auto fields = nbt_fields(data);
    Decoded d;
    d.width = be16(fields["Width"], 0);
    d.height = be16(fields["Length"], 0);
    d.depth = be16(fields["Height"], 0);
    d.set = nonzero(fields["Blocks"]);
    if (fields["Data"] != std::string(d.set.size(), 0))
        d.set = "<bad data array>";
    return d;
}

// Element corners 1 and 7 are the voxel's corners (x, y, z) and
// (x+1, y+1, z+1); grids here have scale 1 and translation 0.
Decoded decode_msh(const std::string& data, int width, int height, int depth)
{
    Decoded d{width, height, depth, std::string(size_t(width) * height * depth, 0)};
    std::istringstream in(data.substr(data.find("$Nodes\n") + 7));
    int nodes;
    in >> nodes;
    std::vector<std::array<double, 3>> position(nodes + 1);
    for (int i = 1; i <= nodes; i++) {
        int k;
        in >> k >> position[i][0] >> position[i][1] >> position[i][2];
        if (k != i)
            return {};
    }
    std::string word;
    int elements;
    in >> word >> word >> elements;
    for (int e = 0; e < elements; e++) {
        int k, type, tags, tag1, tag2, corner[8];
        in >> k >> type >> tags >> tag1 >> tag2;
        for (int& c : corner)
            in >> c;
        auto& p = position[corner[0]];
        auto& q = position[corner[6]];
        int x = int(std::lround(p[0] * depth)), y = int(std::lround(p[1] * width)),
            z = int(std::lround(p[2] * height));
        bool unit = std::lround(q[0] * depth) == x + 1 && std::lround(q[1] * width) == y + 1 &&
                    std::lround(q[2] * height) == z + 1;
        if (k != e + 1 || type != 5 || !unit)
            return {};
        d.set[size_t(x) * width * height + size_t(z) * width + y] = 1;
    }
    return d;
}

using RoundTripTest = InFolder;

TEST_F(RoundTripTest, EveryTypeDecodesToTheSameVoxels)
{
    // Not cubic, asymmetric in every axis, with runs longer than 255.
    const int width = 20, height = 17, depth = 9;
    auto grid = make_grid(width, height, depth, {});
    Decoded expected{width, height, depth, ""};
    for (int x = 0; x < depth; x++)
        for (int z = 0; z < height; z++)
            for (int y = 0; y < width; y++) {
                bool set = (x >= 3 && x <= 6 && y >= 2 && y < 19 && z < 9) ||
                           (x == 8 && (y * 7 + z * 3) % 5 == 0);
                grid->voxels[grid->get_index(x, y, z)] = set;
                expected.set += static_cast<char>(set);
            }

    for (int type : {kKubrel, kVt, kHips, kMira, kRaw, kVtk, kSchematic, kMsh, kNrrd}) {
        const std::string& name = VoxelFile::voxel_filetypes[type];
        std::string printed;
        ASSERT_EQ(1, write(*grid, type, printed)) << name;
        std::string data = type == kSchematic ? gunzip_file("g." + name) : read_file("g." + name);
        Decoded decoded;
        switch (type) {
        case kKubrel:
            decoded = decode_runs(data, 5, 1, 4, 1);
            break;
        case kVt:
            decoded = decode_runs(data, 4, 1, 0, 0);
            break;
        case kHips:
            decoded = decode_hips(data);
            break;
        case kMira:
            decoded = decode_mira(data);
            break;
        case kRaw:
            decoded = Decoded{width, height, depth, nonzero(data)};
            break;
        case kVtk:
            decoded = decode_after_header(data, "DIMENSIONS ", "LOOKUP_TABLE default\n");
            break;
        case kSchematic:
            decoded = decode_schematic(data);
            break;
        case kMsh:
            decoded = decode_msh(data, width, height, depth);
            break;
        case kNrrd:
            decoded = decode_after_header(data, "sizes: ", "\n\n");
            break;
        }
        EXPECT_EQ(expected, decoded) << name;
    }
}

}  // namespace
