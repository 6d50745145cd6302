// Scenes whose conversion makes little or no geometry but walks, visits or
// prints in proportion to a count the file multiplies: each is refused from
// the run's work meter before its conversion starts, with one message, and
// loads under an ample budget.

#include "geom/Mesh.h"
#include "process/work_meter.h"
#include "test_files.h"
#include "vrml/scene/VrmlMeshFile.h"
#include "vrml_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string repeat(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; i++)
        result += text;
    return result;
}

// DEF L0 <leaf>, then levels Groups, each using the one before four times:
// the last is converted 4^levels times over.
std::string shared_levels(const std::string& leaf, int levels)
{
    std::string text = "DEF L0 " + leaf + "\n";
    for (int i = 1; i <= levels; i++)
        text += "DEF L" + std::to_string(i) + " Group { children [ " +
                repeat("USE L" + std::to_string(i - 1) + " ", 4) + "] }\n";
    return text;
}

struct WorkCase {
    const char* name;
    std::string scene;
    const char* kind = "scene conversion";
};

class WorkMeterTest : public VrmlTest
{
protected:
    void SetUp() override
    {
        VrmlTest::SetUp();
        reset_work_meter();
    }
    void TearDown() override
    {
        WorkBudget::free_units = kept_.free_units;
        WorkBudget::units_per_byte = kept_.units_per_byte;
        reset_work_meter();
        VrmlTest::TearDown();
    }
    int load(const std::string& scene)
    {
        write_file("scene.wrl", "#VRML V2.0 utf8\n" + scene);
        VrmlMeshFile file(&mesh, "scene.wrl");
        CapturedOutput output;
        int result = file.load();
        output.finish();
        out = output.out;
        return result;
    }
    Mesh mesh{"m"};
    std::string out;

private:
    struct {
        int64_t free_units = WorkBudget::free_units;
        int64_t units_per_byte = WorkBudget::units_per_byte;
    } kept_;
};

TEST_F(WorkMeterTest, ConversionPastTheBudgetIsRefusedBeforeItStarts)
{
    const std::string normals = repeat("0 0 1, ", 400);
    const std::string heights = repeat("0 ", 400);
    const WorkCase kCases[] = {
        {"empty groups visited", shared_levels("Group { }", 5)},
        {"unused normals walked at every use",
         shared_levels("Shape { geometry IndexedFaceSet { coord Coordinate { point [0 0 0, 1 0 0, 0 1 0] }"
                       " coordIndex [0 1 2] normal Normal { vector [" + normals + "] } } }",
                       3)},
        {"indices without coordinates, a warning each",
         shared_levels("Shape { geometry IndexedFaceSet { coordIndex [" + repeat("0 1 2 -1 ", 100) + "] } }",
                       3)},
        {"heights of an empty ElevationGrid",
         shared_levels("Shape { geometry ElevationGrid { height [" + heights + "] } }", 3)},
        {"scales of an Extrusion without a cross-section",
         shared_levels("Shape { geometry Extrusion { crossSection [] scale [" + repeat("1 1, ", 300) + "] } }", 3)},
        {"triangles made", shared_levels("Shape { geometry Box { } }", 5)},
        {"prototype bodies read at every instance",
         "PROTO Heights [ ] { ElevationGrid { height [" + heights + "] } }\n" +
             repeat("Shape { geometry Heights { } }\n", 300),
         "prototype bodies read"},
    };
    for (const WorkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        reset_work_meter();
        WorkBudget::free_units = 100000000;
        ASSERT_EQ(load(c.scene), 1) << out.substr(0, 2000);

        reset_work_meter();
        WorkBudget::free_units = 300000;
        WorkBudget::units_per_byte = 0;
        EXPECT_EQ(load(c.scene), 0);
        EXPECT_NE(out.find(std::string("Error: more work (") + c.kind + ") than 300000 units for "),
                  std::string::npos)
            << out.substr(0, 2000);
        EXPECT_EQ(out.find("warning"), std::string::npos) << "converted before the refusal";
        EXPECT_EQ(mesh.faces.size(), 0u);
        WorkBudget::units_per_byte = 1000;
    }
}

// The budget grows with the bytes of text read, up to a 0 byte that ends the
// text, not with the file's size on disk.
TEST_F(WorkMeterTest, BudgetGrowsWithTheTextRead)
{
    WorkBudget::free_units = 0;
    WorkBudget::units_per_byte = 1000;
    const std::string scene = shared_levels("Group { }", 5);
    ASSERT_EQ(load(scene + "\n" + repeat(" ", 4000)), 1) << out.substr(0, 2000);

    reset_work_meter();
    EXPECT_EQ(load(scene + std::string(1, '\0') + repeat(" ", 4000)), 0);
    EXPECT_NE(out.find("Error: more work (scene conversion)"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
