// A mesh of many triangles costs about as much memory whatever format it
// comes in. STL keeps a vertex per corner, so it is weighed against a PLY
// file that lists every corner as a vertex of its own.
#include "kubrel_runner.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A wavy grid of n x n quads, each split into two triangles.
struct Grid {
    int n;
    std::vector<float> xyz;
    std::vector<int> triangles;

    explicit Grid(int n) : n(n)
    {
        for (int i = 0; i <= n; i++)
            for (int j = 0; j <= n; j++)
                xyz.insert(xyz.end(), {float(i) / n, float(j) / n, float((i * 7 + j * 13) % 17) / 170});
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++) {
                const int a = i * (n + 1) + j, b = a + n + 1;
                triangles.insert(triangles.end(), {a, b, b + 1, a, b + 1, a + 1});
            }
    }
    int nr_points() const { return int(xyz.size() / 3); }
    int nr_triangles() const { return int(triangles.size() / 3); }
};

template <typename T>
void put(std::string& bytes, T value)
{
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

// The grid as PLY with a vertex per corner, as STL keeps them.
std::string unshared_binary_ply(const Grid& g)
{
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                        std::to_string(3 * g.nr_triangles()) +
                        "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
                        std::to_string(g.nr_triangles()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int corner : g.triangles)
        for (int c = 0; c < 3; c++)
            put(bytes, g.xyz[3 * corner + c]);
    for (int t = 0; t < g.nr_triangles(); t++) {
        bytes += '\3';
        for (int k = 0; k < 3; k++)
            put(bytes, int32_t(3 * t + k));
    }
    return bytes;
}

std::string binary_stl(const Grid& g)
{
    std::string bytes(80, '\0');
    put(bytes, uint32_t(g.nr_triangles()));
    for (int t = 0; t < g.nr_triangles(); t++) {
        bytes += std::string(12, '\0');
        for (int k = 0; k < 3; k++)
            for (int c = 0; c < 3; c++)
                put(bytes, g.xyz[3 * g.triangles[3 * t + k] + c]);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

std::string ascii_stl(const Grid& g)
{
    std::ostringstream out;
    out << "solid grid\n";
    for (int t = 0; t < g.nr_triangles(); t++) {
        out << "facet normal 0 0 1\n outer loop\n";
        for (int k = 0; k < 3; k++) {
            const float* p = &g.xyz[3 * g.triangles[3 * t + k]];
            out << "  vertex " << p[0] << " " << p[1] << " " << p[2] << "\n";
        }
        out << " endloop\nendfacet\n";
    }
    out << "endsolid grid\n";
    return out.str();
}

// The KB of "Mesh memory use is " N " KB (" M " MB)"; -1 when not printed.
long mesh_memory_kb(const std::string& out)
{
    std::smatch match;
    if (!std::regex_search(out, match, std::regex("Mesh memory use is (\\d+) KB")))
        return -1;
    return std::stol(match[1]);
}

class ModelMemoryTest : public KubrelTest {
protected:
    long load(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(name, std::ios::binary) << bytes;
        const KubrelRun r = run({"-e", "-d", "4", name});
        EXPECT_EQ(r.status, 0) << name;
        return mesh_memory_kb(r.out);
    }
};

// 180,000 triangles: the lists of records are large enough to be counted
// as they are, and lists grown by doubling would hold far more than that.
TEST_F(ModelMemoryTest, StlMeshTakesAboutWhatPlyTakes)
{
    const Grid grid(300);
    const long ply = load("grid.ply", unshared_binary_ply(grid));
    ASSERT_GT(ply, 0);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"binary.stl", binary_stl(grid)},
                                      {"ascii.stl", ascii_stl(grid)}}) {
        SCOPED_TRACE(name);
        const long stl = load(name, bytes);
        EXPECT_GT(stl, 0);
        EXPECT_LE(stl, ply * 5 / 4) << "PLY took " << ply << " KB";
    }
}

// A vertex per corner costs its position only, held as three floats: every
// STL coordinate is a float. A face record and three such positions are 164
// bytes a triangle, where positions of four doubles would make it 224 and
// whole vertex records 344.
TEST_F(ModelMemoryTest, VertexPerCornerMeshKeepsPositionsOnly)
{
    const Grid grid(300);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"binary.stl", binary_stl(grid)},
                                      {"ascii.stl", ascii_stl(grid)}}) {
        SCOPED_TRACE(name);
        const long kb = load(name, bytes);
        ASSERT_GT(kb, 0);
        EXPECT_LE(kb * 1024, long(grid.nr_triangles()) * 176);
    }
}

// Half a million triangles of ASCII STL (some 70 MB of text, a vertex per
// corner) load within 352 MiB of address space: lists that grow by doubling,
// with old and new held at once, would not fit (the address sanitizer
// reserves far more address space than any such limit).
TEST_F(ModelMemoryTest, AsciiStlLoadsUnderAnAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit leaves the address sanitizer no room";
#endif
    std::ofstream("grid.stl", std::ios::binary) << ascii_stl(Grid(500));
    const KubrelRun r = run({"-e", "-d", "4", "grid.stl"}, {"prlimit", "--as=" + std::to_string(352 << 20)});
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) << r.err;
    EXPECT_TRUE(exists("grid.kubrel"));
}

}  // namespace
