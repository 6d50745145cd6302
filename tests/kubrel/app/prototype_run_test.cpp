// A VRML scene whose geometry comes from local and external prototypes gives
// the very voxel file of the same scene written out plainly.
#include "kubrel_runner.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST_F(KubrelTest, PrototypeSceneGivesThePlainScenesVoxels)
{
    std::ofstream(dir / "parts.wrl")
        << "#VRML V2.0 utf8\n"
           "PROTO Pillar [ field SFFloat h 1 ] { Shape { geometry Cylinder { height IS h } } }\n"
           "PROTO Slab [ field SFVec3f s 1 1 1  field SFVec3f at 0 0 0 ] {\n"
           "  Transform { translation IS at children Shape { geometry Box { size IS s } } } }\n";
    std::ofstream(dir / "proto.wrl")
        << "#VRML V2.0 utf8\n"
           "EXTERNPROTO Slab [ field SFVec3f s field SFVec3f at ] \"parts.wrl#Slab\"\n"
           "PROTO Arch [ field SFFloat h 2  field MFNode top [ ] ] {\n"
           "  Group { children [\n"
           "    Transform { translation -2 0 0 children Shape { geometry Cylinder { height IS h } } }\n"
           "    Transform { translation 2 0 0 children Shape { geometry Cylinder { height IS h } } }\n"
           "    Group { children IS top } ] } }\n"
           "Arch { h 4 top [ Slab { s 6 1 2 at 0 2.5 0 } ] }\n";
    std::ofstream(dir / "plain.wrl")
        << "#VRML V2.0 utf8\n"
           "Group { children [\n"
           "  Transform { translation -2 0 0 children Shape { geometry Cylinder { height 4 } } }\n"
           "  Transform { translation 2 0 0 children Shape { geometry Cylinder { height 4 } } }\n"
           "  Group { children [ Transform { translation 0 2.5 0\n"
           "    children Shape { geometry Box { size 6 1 2 } } } ] } ] }\n";

    KubrelRun plain = run({"-e", "-d", "32", "plain.wrl"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    KubrelRun result = run({"-e", "-d", "32", "proto.wrl"});
    ASSERT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(has_line(result.out, "EXTERNPROTO in [parts.wrl#Slab]")) << result.out;
    EXPECT_TRUE(has_line(result.out, "done")) << result.out;
    EXPECT_KUBREL_FILE(read("plain.kubrel"), read("proto.kubrel"));
}

// An instance field the prototype lacks stops the run with status 1.
TEST_F(KubrelTest, UnknownPrototypeFieldEndsTheRun)
{
    std::ofstream(dir / "bad.wrl") << "#VRML V2.0 utf8\n"
                                      "PROTO P [ field SFFloat h 1 ] { Shape { geometry Box { } } }\n"
                                      "P { height 2 }\n";
    KubrelRun result = run({"-e", "-d", "8", "bad.wrl"});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_TRUE(has_line(result.out, "    Unknown field [height], in PROTO, aborting")) << result.out;
    EXPECT_FALSE(exists("bad.kubrel"));
}

// A 30 KB string copied into each of 10^5 instances of nested prototypes
// (each given a node, so none shares its body) would take gigabytes: the
// copies are drawn from the work meter and the run ends with status 1.
TEST_F(KubrelTest, StringsCopiedThroughNestedPrototypesEndTheRun)
{
    std::ofstream file(dir / "strings.wrl");
    file << "#VRML V2.0 utf8\n"
            "PROTO P0 [ field SFNode n NULL field SFString s \""
         << std::string(30000, 'a') << "\" ] { WorldInfo { title IS s } }\n";
    for (int i = 1; i <= 5; i++) {
        file << "PROTO P" << i << " [ field SFNode n NULL ] { Group { children [";
        for (int j = 0; j < 10; j++)
            file << " P" << i - 1 << " { n Group { } }";
        file << " ] } }\n";
    }
    file << "P5 { }\nShape { geometry Box { } }\n";
    file.close();
    KubrelRun result = run({"-e", "-d", "16", "strings.wrl"});
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("    Error: more work (prototype values copied) than "), std::string::npos)
        << result.out;
    EXPECT_FALSE(exists("strings.kubrel"));
}

}  // namespace
