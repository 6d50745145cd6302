// A binary STL model prints one line per corner read and gives its voxel
// file: both pinned byte for byte, so that a faster reader changes neither.
#include "kubrel_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

namespace {

void put_uint32(std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes += char(value >> (8 * i));
}

void put_float(std::string& bytes, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put_uint32(bytes, bits);
}

// Four triangles whose corners print in every form the default number
// format has: whole, fixed, exponent, a negative zero, a denormal; the third
// has two corners that are not finite, each refused right after its line.
std::string binary_stl()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float corners[4][9] = {
        {0, 0, 0, 1, 0, 0, 0, 1, 0},
        {-0.0f, 0.1f, 1 / 3.0f, 123456.79f, 1e-7f, -2.5f, 1e-40f, 999999.5f, 0.5f},
        {1, 1, 1, nan, 0, -nan, 2, -inf, 2},
        {1e5f, 1e6f, 65536, 0.3f, 0.7f, 12.345f, 0, 0, 1},
    };
    std::string bytes(80, 'h');
    put_uint32(bytes, 4);
    for (const auto& triangle : corners) {
        for (float n : {0.0f, 0.0f, 1.0f})
            put_float(bytes, n);
        for (float c : triangle)
            put_float(bytes, c);
        bytes += "\x07\x09";
    }
    return bytes;
}

// The lines of the run from the reader's first to its last.
std::string reader_lines(const std::string& out)
{
    std::string::size_type begin = out.find("StlMeshFile::load_binary(");
    std::string::size_type end = out.find("\nread 4 triangles\n");
    if (begin == std::string::npos || end == std::string::npos)
        return out;
    return out.substr(begin, end + std::strlen("\nread 4 triangles\n") - begin);
}

// Taken from the reader that printed and flushed each line on its own.
const char kReaderLines[] =
    "StlMeshFile::load_binary(corners.stl)\n"
    "  will read 4 triangles\n"
    "  read vertex V[[0, 0, 0, 1]]\n"
    "  read vertex V[[1, 0, 0, 1]]\n"
    "  read vertex V[[0, 1, 0, 1]]\n"
    "  read vertex V[[-0, 0.1, 0.333333, 1]]\n"
    "  read vertex V[[123457, 1e-07, -2.5, 1]]\n"
    "  read vertex V[[9.99995e-41, 1e+06, 0.5, 1]]\n"
    "  read vertex V[[1, 1, 1, 1]]\n"
    "  read vertex V[[nan, 0, -nan, 1]]\n"
    "  error: refusing vertex 7 with a coordinate that is not finite [nan, 0, -nan]\n"
    "  read vertex V[[2, -inf, 2, 1]]\n"
    "  error: refusing vertex 8 with a coordinate that is not finite [2, -inf, 2]\n"
    "  read vertex V[[100000, 1e+06, 65536, 1]]\n"
    "  read vertex V[[0.3, 0.7, 12.345, 1]]\n"
    "  read vertex V[[0, 0, 1, 1]]\n"
    "read 4 triangles\n";

// The model spans a million units: everything but one run is empty.
const char kVoxelFile[] =
    "#kubrel 1\ndim 8 8 8\ntranslate 0 0 -2.5\nscale 1e+06\ndata\n"
    "\x01\x08\x00\xff\x00\xf9";

TEST_F(KubrelTest, BinaryStlPrintsEveryCornerAndGivesItsVoxels)
{
    std::ofstream(dir / "corners.stl", std::ios::binary) << binary_stl();
    KubrelRun result = run({"-e", "-d", "8", "corners.stl"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(reader_lines(result.out), kReaderLines);
    EXPECT_EQ(read("corners.kubrel"), std::string(kVoxelFile, sizeof kVoxelFile - 1));
}

}  // namespace
