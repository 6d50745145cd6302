// Triangle counts against an independent reader of scene files, on VRML 2.0
// it wrote itself (converted from a hand-written Inventor model), on a scene
// full of nodes that carry no geometry and on one built from prototypes.

#include "geom/Face.h"
#include "geom/Mesh.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

#ifdef TRIANGLE_COUNTER
// The helper's output, "" when it failed.
std::string run_helper(const std::string& arguments)
{
    // The reader keeps some memory to the end, which a sanitizer build of
    // the helper would count as leaks.
    std::string command =
        "ASAN_OPTIONS=detect_leaks=0 " + std::string(TRIANGLE_COUNTER) + " " + arguments + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    return pclose(pipe) == 0 ? text : "";
}
#endif

// Triangles of our mesh: a polygon of n vertices is n - 2 triangles.
long our_triangles(const std::string& name)
{
    Mesh mesh("m");
    VrmlMeshFile file(&mesh, name);
    CapturedOutput output;
    if (file.load() != 1)
        return -1;
    long triangles = 0;
    for (const Face& face : mesh.faces)
        triangles += face.nr_vertices() - 2;
    return triangles;
}

class IndependentReaderTest : public VrmlTest
{
protected:
    void SetUp() override
    {
        VrmlTest::SetUp();
#ifndef TRIANGLE_COUNTER
        GTEST_SKIP() << "the independent reader (libcoin-dev) is not installed";
#endif
    }
};

TEST_F(IndependentReaderTest, TriangleCountsAgree)
{
#ifdef TRIANGLE_COUNTER
    const std::string fixtures = FIXTURE_DIR;
    ASSERT_EQ(run_helper("convert " + fixtures + "/model.iv converted.wrl"), "");
    for (const std::string& name :
         {std::string("converted.wrl"), fixtures + "/busy.wrl", fixtures + "/prototypes.wrl"}) {
        std::string counted = run_helper("count " + name);
        ASSERT_FALSE(counted.empty()) << name;
        long expected = std::stol(counted);
        EXPECT_GT(expected, 0) << name;
        EXPECT_EQ(our_triangles(name), expected) << name;
    }
#endif
}

}  // namespace
