// The small mesh formats that no file name reaches: round trips of the
// writers and readers, each reader's worked examples and hostile counts.
#include "InTempDir.h"
#include "stdout_of.h"
#include "test_files.h"

#include "geom/Mesh.h"
#include "geom/MeshFile.h"
#include "geom/MySphere.h"
#include "case_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A mesh, the MeshFile on it with alt_file_name set, and what an operation printed.
struct Small {
    // Declared before the file, which is built on a pointer to this mesh.
    std::unique_ptr<Mesh> mesh;
    std::unique_ptr<MeshFile> file;
    int result = -1;
    std::string out;

    // Both objects are made inside stdout_of() so that nothing their constructors print reaches
    // the test log. The constructor's file name plays no part: the operations use alt_file_name.
    explicit Small(const std::string& name)
    {
        stdout_of([&] {
            mesh = std::make_unique<Mesh>("m");
            file = std::make_unique<MeshFile>(mesh.get(), "unused");
        });
        file->alt_file_name = name;
    }
    // Destroyed explicitly so that any output is caught here as well. The file goes first because
    // it was given a pointer to the mesh.
    ~Small()
    {
        stdout_of([&] {
            file.reset();
            mesh.reset();
        });
    }
    // Runs a reader given as a member function pointer, keeping its return value and output. Each
    // call replaces the output of the one before.
    Small& load(int (MeshFile::*op)())
    {
        // unique_ptr has no ->* operator, so the raw pointer is needed to call through a member
        // pointer.
        out = stdout_of([&] { result = (file.get()->*op)(); });
        return *this;
    }
    // A writer returns nothing, so result keeps whatever it held before.
    Small& save(void (MeshFile::*op)())
    {
        out = stdout_of([&] { (file.get()->*op)(); });
        return *this;
    }
    // The positions of every face's corners, face by face.
    std::vector<std::vector<std::array<double, 3>>> faces() const
    {
        // Positions are compared instead of indices because a round trip may renumber the vertices
        // or store a shared corner several times.
        std::vector<std::vector<std::array<double, 3>>> all;
        for (const Face& f : mesh->faces) {
            std::vector<std::array<double, 3>> corners;
            for (int v : f.vertex_indices) {
                const Vector& p = mesh->vertices[v].position;
                corners.push_back({p.x, p.y, p.z});
            }
            all.push_back(corners);
        }
        return all;
    }
};

// Four used vertices, one unused, two triangles and one removed face.
void fill_model(Mesh& mesh)
{
    for (const Vector& p : {Vector(0, 0, 0), Vector(9, 9, 9), Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0.5)})
        mesh.add_vertex(Vertex(p));
    mesh.add_triangle(0, 2, 3);
    mesh.add_triangle(2, 4, 3);
    mesh.add_triangle(0, 2, 4);
    // The corners 0, 2 and 4 also belong to the first two faces, so removing this one leaves no
    // further vertex unused.
    mesh.faces[2].removed = 1;
}

// Corner positions of the faces {0, 2, 3} and {2, 4, 3} of fill_model(), in file order and without
// the removed one.
const std::vector<std::vector<std::array<double, 3>>> kModelFaces = {
    {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {1, 1, 0.5}, {0, 1, 0}},
};

struct RoundTrip {
    const char* name;
    void (MeshFile::*save)();
    int (MeshFile::*load)();
    size_t nr_vertices;  // after reading back
};

// ug and jot keep shared vertices, so the four used ones come back. brep stores each face's
// corners separately: two triangles give 2 * 3 = 6 vertices.
const RoundTrip kRoundTrips[] = {
    {"ug", &MeshFile::save_ug, &MeshFile::load_ug, 4},
    {"jot", &MeshFile::save_jot, &MeshFile::load_jot, 4},
    {"brep", &MeshFile::save_brep, &MeshFile::load_brep, 6},
};

// Found by gtest through the argument's namespace; without it a failure would show the raw bytes
// of the struct, member pointers included.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class SmallRoundTripTest : public InTempDir, public testing::WithParamInterface<RoundTrip> {};

TEST_P(SmallRoundTripTest, ReadsBackTheFacesThatAreNotRemoved)
{
    const RoundTrip& c = GetParam();
    const std::string name = std::string("m.") + c.name;
    Small written(name);
    fill_model(*written.mesh);
    written.save(c.save);
    EXPECT_TRUE(contains(written.out, std::string("MeshFile::save_") + c.name + "(" + name + ")\n")) << written.out;

    // A second object with an empty mesh, so what it holds can only have come from the file.
    Small read(name);
    read.load(c.load);
    EXPECT_EQ(read.result, 1) << read.out;
    EXPECT_EQ(read.mesh->vertices.size(), c.nr_vertices);
    EXPECT_EQ(read.faces(), kModelFaces);
}

// The last argument generates the test names, which gtest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SmallFormats, SmallRoundTripTest, testing::ValuesIn(kRoundTrips), CaseName());

using SmallFormatTest = InTempDir;

TEST_F(SmallFormatTest, VertexIdNamesAndMissingNames)
{
    // The first 7 characters name a vertex; the one defined last wins.
    Small seven(write_file("a.ug", "v longname1 0 0 0;\nv longname2 5 5 5;\nv b 1 0 0;\nv c 0 1 0;\n"
                                   "f tri ( longname9 b c ) anything;\n"));
    seven.load(&MeshFile::load_ug);
    EXPECT_EQ(seven.result, 1) << seven.out;
    ASSERT_EQ(seven.mesh->faces.size(), 1u);
    // longname1, longname2 and longname9 all shorten to longnam. The last vertex defined under
    // that name is number 1, so the face resolves to it even though longname9 itself is never
    // defined.
    EXPECT_EQ(seven.mesh->faces[0].vertex_indices, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(contains(seven.out, "Read 1 faces, 4 vertices.\n"));

    Small missing(write_file("b.ug", "v a 0 0 0;\nf ( a zz );\n"));
    missing.load(&MeshFile::load_ug);
    EXPECT_EQ(missing.result, 0);
    // The face line has no name before its parenthesis, which the message shows as [no id].
    EXPECT_TRUE(contains(missing.out, "Could not find vertex id [zz] for face[no id]]\n")) << missing.out;

    Small unknown(write_file("c.ug", "q 1 2;\n"));
    unknown.load(&MeshFile::load_ug);
    EXPECT_EQ(unknown.result, 0);
    EXPECT_TRUE(contains(unknown.out, "Do not know how to handle [q]\n"));
}

TEST_F(SmallFormatTest, JotChecksIndicesAndCounts)
{
    // Three vertices, two faces, then the pair 0 and 1 where two zeroes are expected. The bad
    // index and the bad pair are both reported, yet the load still returns 1.
    Small jot(write_file("a.jot", "3\n0 0 0\n1 0 0\n0 1 0\n2\n0 1 2\n0 1 7\n0\n1\n#BEGIN TEXCOORDS_2\n0\nEND_TEXCOORDS2\n"));
    jot.load(&MeshFile::load_jot);
    EXPECT_EQ(jot.result, 1);
    EXPECT_EQ(jot.mesh->faces.size(), 1u);
    EXPECT_TRUE(contains(jot.out, "  error: dropping face 1 with vertex index out of range [7]\n")) << jot.out;
    EXPECT_TRUE(contains(jot.out, "  error: expected two zeroes at the end of the face list\n"));
    EXPECT_TRUE(contains(jot.out, "  skipping 0 sets of texture coordinates\n  done\n"));

    // The count is far larger than the data. The load has to stop where the file ends and report
    // how many vertices it really read.
    Small huge(write_file("b.jot", "2000000000\n0 0 0\n"));
    huge.load(&MeshFile::load_jot);
    EXPECT_EQ(huge.result, 0);
    EXPECT_TRUE(contains(huge.out, "  error: [b.jot] ends after 1 of 2000000000 vertices\n")) << huge.out;
}

TEST_F(SmallFormatTest, BrepLayoutAndHeader)
{
    Small written("a.brep");
    fill_model(*written.mesh);
    written.save(&MeshFile::save_brep);
    const std::string brep = read_file("a.brep");
    const std::string first_face =
        "1.0 ASCII BREP\nNoTexture NoColors NoNormals\n0 0 0 -1\n0 0 0 -2\n0.55 0.71 0.80 -3\n0 0 0 1\n";
    // Only the beginning is compared: the two header lines, the three lines numbered -1 to -3 and
    // the first corner.
    EXPECT_EQ(brep.substr(0, first_face.size()), first_face);
    // The second triangle. The last column runs 1, 2, 0 over its three corners.
    EXPECT_TRUE(contains(brep, "1 0 0 1\n1 1 0.5 2\n0 1 0 0\n"));
    // The removed face is missing from the total as well as from the count.
    EXPECT_TRUE(contains(written.out, "\r  wrote 2/2 faces\n\n  done\n"));

    Small v2(write_file("b.brep", "2.0 ASCII BREP\nNoTexture NoColors NoNormals\n"));
    v2.load(&MeshFile::load_brep);
    EXPECT_EQ(v2.result, 0);
    EXPECT_TRUE(contains(v2.out, "  error: only version 1.0 supported, this version: 2.0\n"));

    // With Normals in the header a line numbered -4 must follow -3. This text repeats -3 in its
    // place, so the load fails.
    Small key(write_file("c.brep", "1.0 ASCII BREP\nNoTexture NoColors Normals\n0 0 1 -1\n0 0 0 -2\n1 1 1 -3\n0 0 1 -3\n"));
    key.load(&MeshFile::load_brep);
    EXPECT_EQ(key.result, 0);
    EXPECT_TRUE(contains(key.out, "  expected key value -4\n")) << key.out;
}

TEST_F(SmallFormatTest, PovTriangles)
{
    Small mesh_block(write_file("a.pov", "camera { location <0,0,-5> }\nmesh {\n triangle { <0,0,0>, <1,0,0>, <0,1,0> }\n"
                                         " triangle { <0,0,1>, <1,0,1>, <0,1,1> texture { pigment { color Red } } }\n}\n"
                                         "union { triangle { <5,5,5>, <6,5,5>, <5,6,5> } }\n"));
    // Only the two triangles inside the mesh block are taken. The camera before it, the texture
    // nested in the second triangle and the triangle in the union after it must all be passed
    // over.
    mesh_block.load(&MeshFile::load_pov);
    EXPECT_EQ(mesh_block.result, 1);
    EXPECT_EQ(mesh_block.faces(), (std::vector<std::vector<std::array<double, 3>>>{
                                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}));
}

TEST_F(SmallFormatTest, TriangleLists)
{
    // Binary: 144 bytes, six records of x y z and 12 unread bytes, appended
    // to what the mesh holds.
    std::string records;
    // A record is 24 bytes: three floats in the machine's own byte order and 12 filler bytes, so
    // six records make 144 bytes.
    for (int i = 0; i < 6; i++) {
        const float xyz[3] = {float(i), float(i) / 2, -1.0f};
        records.append(reinterpret_cast<const char*>(xyz), 12);
        records.append(12, '\x7f');
    }
    Small binary(write_file("a.tri", records));
    // With one vertex already present, the new indices are shifted by 1: the second triangle is
    // {4, 5, 6}, and vertex 6 is record 5 at (5, 2.5, -1).
    binary.mesh->add_vertex(Vertex(7, 7, 7));
    binary.load(&MeshFile::load_triangles_binary);
    EXPECT_EQ(binary.result, 1);
    EXPECT_EQ(binary.out, "\r  read 6/6 vertices\n");
    ASSERT_EQ(binary.mesh->vertices.size(), 7u);
    EXPECT_EQ(binary.mesh->faces[1].vertex_indices, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(binary.mesh->vertices.position(6), Vector(5, 2.5, -1));

    // A cut last triangle is dropped.
    Small cut(write_file("b.tri", records.substr(0, 100)));
    // 100 bytes hold four whole records (96 bytes) and a fragment. Three records form a triangle;
    // the fourth is counted in the total of 4 but gives no face.
    cut.load(&MeshFile::load_triangles_binary);
    EXPECT_EQ(cut.mesh->faces.size(), 1u);
    EXPECT_EQ(cut.out, "\r  read 3/4 vertices\n");

    Small text(write_file("a.txt", "0 0 0 1 0 0 0 1 0\n0 0 1 1 0 1 0 1 1\n"));
    text.load(&MeshFile::load_triangles_text);
    EXPECT_EQ(text.mesh->faces.size(), 2u);
    EXPECT_EQ(text.mesh->vertices.size(), 6u);

    Small tgl(write_file("a.tgl", "0 0 0 1 0 0 0 1 0\n0 0 1 1 0 1 0 1 1\n"));
    tgl.load(&MeshFile::load_tgl);
    EXPECT_TRUE(contains(tgl.out, "done, read 6 vertices, and 2 triangles\n")) << tgl.out;
    // The complete vertex before the word stays, without a face.
    Small word(write_file("b.tgl", "0 0 0 1 0 0 0 1 0\n0 0 1 stop 0 1 0 1 1\n"));
    word.load(&MeshFile::load_tgl);
    EXPECT_TRUE(contains(word.out, "done, read 4 vertices, and 1 triangles\n")) << word.out;

    // Seven vertices make two triangles, and the seventh is left over and not stored. The lambda
    // is called on the spot to build the vertex lines.
    Small nverts(write_file("a.nv", "nverts: 7\nnconn: 2\n" + [] {
        std::string lines;
        for (int i = 0; i < 7; i++)
            lines += "vert: " + std::to_string(i) + " 0 0\n";
        return lines;
    }()));
    nverts.load(&MeshFile::load_nverts);
    // All the points lie on the x axis, so triangles without area are kept too.
    EXPECT_EQ(nverts.mesh->faces.size(), 2u);
    EXPECT_EQ(nverts.mesh->vertices.size(), 6u);
    EXPECT_TRUE(contains(nverts.out, "[a.nv] nr vertices: 7, nr conn: 2\n"));
    EXPECT_TRUE(contains(nverts.out, "  0 quads were converted to triangles\n"));
}

TEST_F(SmallFormatTest, VtkPolygons)
{
    // Ends just before the type of the points, which each case adds itself.
    const std::string head = "# vtk DataFile Version 2.0\nsquare\nASCII\nDATASET POLYDATA\nPOINTS 4 ";
    Small vtk(write_file("a.vtk", head + "float\n0 0 0 1 0 0 1 1 0 0 1 0\nPOLYGONS 3 14\n4 0 1 2 3\n3 0 1 9\n3 3 2 1\n"));
    vtk.load(&MeshFile::load_vtk);
    EXPECT_EQ(vtk.result, 1);
    ASSERT_EQ(vtk.mesh->faces.size(), 2u);
    // A polygon of four stays a single face and is not split into triangles.
    EXPECT_EQ(vtk.mesh->faces[0].vertex_indices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(contains(vtk.out, "  error: dropping face 1 with vertex index out of range [9]\n")) << vtk.out;

    Small doubles(write_file("b.vtk", head + "double\n0 0 0 1 0 0 1 1 0 0 1 0\n"));
    doubles.load(&MeshFile::load_vtk);
    EXPECT_EQ(doubles.result, 0);

    // Announces 900000000 polygons but holds one, so the message has to give the number really
    // read.
    Small short_file(write_file("c.vtk", head + "float\n0 0 0 1 0 0 1 1 0 0 1 0\nPOLYGONS 900000000 14\n3 0 1 2\n"));
    short_file.load(&MeshFile::load_vtk);
    EXPECT_EQ(short_file.result, 0);
    EXPECT_TRUE(contains(short_file.out, "ends after 1 of 900000000 polygons")) << short_file.out;
}

TEST_F(SmallFormatTest, GtsFacesByEdges)
{
    // Vertices and edges are numbered from 1. The face names the edges 1-2, 2-3 and 3-1, whose
    // shared ends give the vertices 0, 1 and 2 in the mesh.
    Small gts(write_file("a.gts", "3 3 1 GtsSurface\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n3 1\n1 2 3\n"));
    gts.load(&MeshFile::load_gts);
    EXPECT_EQ(gts.result, 1) << gts.out;
    ASSERT_EQ(gts.mesh->faces.size(), 1u);
    EXPECT_EQ(gts.mesh->faces[0].vertex_indices, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(contains(gts.out, "  #v: 3, #e: 3, #f: 1\n"));

    struct Refusal {
        std::string file;
        std::string message;
    };
    // In turn: an edge naming vertex 4 of 3, a face naming edge 0 where numbering starts at 1,
    // three copies of one edge that enclose no triangle, and a vertex count far beyond the data.
    const Refusal refusals[] = {
        {"3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 4\n3 1\n1 2 3\n", "edge 2 of [r.gts] names vertex [2, 4], there are 3"},
        {"3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n3 1\n1 2 0\n", "face 1 of [r.gts] names edge [0], there are 3"},
        {"3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n1 2\n1 2\n1 2 3\n", "condition [found] failed"},
        {"300000000 0 0\n0 0 0\n", "ends after 1 of 300000000 vertices"},
    };
    for (const Refusal& r : refusals) {
        // The same file name is rewritten for each case, which is why the messages can all name
        // r.gts.
        Small refused(write_file("r.gts", r.file));
        refused.load(&MeshFile::load_gts);
        EXPECT_EQ(refused.result, 0);
        EXPECT_TRUE(contains(refused.out, r.message)) << refused.out;
    }
}

TEST_F(SmallFormatTest, Points)
{
    Small vts(write_file("a.vts", "0 0 0\n1 2 3\n4 5 6"));
    vts.load(&MeshFile::load_vts);
    // The last line has no newline after it, and its point is not counted.
    EXPECT_EQ(vts.mesh->vertices.size(), 2u);
    EXPECT_TRUE(contains(vts.out, "done, read 2 vertices\n"));

    // The same object is pointed at a new name, so the two points just loaded are what gets saved.
    vts.file->alt_file_name = "b.vts";
    vts.save(&MeshFile::save_vts);
    EXPECT_EQ(read_file("b.vts"), "0 0 0\n1 2 3\n");

    // 1000 distinct points and one repeated: complexity 6, 72 triangles a sphere.
    std::string points;
    // The bound is inclusive, giving 1001 records. At i = 1000 the remainder is 0 again, which
    // repeats the first point.
    for (int i = 0; i <= 1000; i++) {
        const float xyz[3] = {float(i % 1000), float(i % 1000 / 10), 0.5f};
        points.append(reinterpret_cast<const char*>(xyz), 12);
    }
    // The complexity is shared by the whole process and the load changes it, so the old value is
    // put back before the checks run.
    const int saved = MySphere::complexity;
    Small bpts(write_file("a.bpts", points));
    bpts.load(&MeshFile::load_bpts);
    const int complexity = MySphere::complexity;
    MySphere::complexity = saved;
    EXPECT_EQ(complexity, 6);
    EXPECT_TRUE(contains(bpts.out, "  setting sphere complexity to 6\n")) << bpts.out.substr(0, 400);
    // 1000 spheres of 72 triangles each: the repeated point adds none.
    EXPECT_TRUE(contains(bpts.out, "\rdone, created 72000 triangles\n"));
    EXPECT_EQ(bpts.mesh->materials.size(), 1u);
    // The sphere of the second point sits on it.
    EXPECT_NEAR(bpts.mesh->vertices.position(1001 + 144).x, 1, 0.75);

    Small pts("a.pts");
    fill_model(*pts.mesh);
    pts.save(&MeshFile::save_pts);
    EXPECT_EQ(pts.file->sample_points.size(), 1000u);
    const std::string sampled = read_file("a.pts");
    // One line for each sample point.
    EXPECT_EQ(std::count(sampled.begin(), sampled.end(), '\n'), 1000);

    // A mesh without faces has no surface to sample.
    Small no_faces("b.pts");
    no_faces.save(&MeshFile::save_pts);
    EXPECT_TRUE(no_faces.file->sample_points.empty());
    EXPECT_EQ(read_file("b.pts"), "");
}

TEST_F(SmallFormatTest, PolyRoundTripIsOneFace)
{
    Small written("a.poly");
    fill_model(*written.mesh);
    written.mesh->add_edge(new Edge(0, 2));
    written.save(&MeshFile::save_poly);
    // All five vertices are written, the unused one too, and the single edge becomes the one
    // segment. The triangles are not stored.
    EXPECT_TRUE(contains(written.out, "  wrote 5 nodes and 1 segments\n  done\n"));
    Small read("a.poly");
    read.load(&MeshFile::load_poly);
    EXPECT_EQ(read.result, 1);
    // The format is two-dimensional, so z is lost: (9, 9, 9) returns as (9, 9, 0). The five nodes
    // become one face in the order in which they were written.
    EXPECT_EQ(read.faces(), (std::vector<std::vector<std::array<double, 3>>>{
                                {{0, 0, 0}, {9, 9, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}));

    // The second number is the dimension; 3 is refused.
    Small three_d(write_file("b.poly", "# x\n4 3 0 0\n"));
    three_d.load(&MeshFile::load_poly);
    EXPECT_EQ(three_d.result, 0);
    EXPECT_TRUE(contains(three_d.out, "  error, for now only supporting dim 2, 0 attributes, 0 boundary markers\n"));

    // 400000000 nodes are announced and one is there, so the load must end with the data and
    // return 0.
    Small cut(write_file("c.poly", "# x\n400000000 2 0 0\n0 1 1\n"));
    cut.load(&MeshFile::load_poly);
    EXPECT_EQ(cut.result, 0);
}

TEST_F(SmallFormatTest, NamesStatisticsAndStubs)
{
    Small def("a.def");
    def.save(&MeshFile::save_def);
    EXPECT_EQ(def.out, "MeshFile::save_def(a.def)\nError: no DEF names in the mesh\n");
    EXPECT_FALSE(std::filesystem::exists("a.def"));
    def.mesh->add_def_name("Wheel");
    def.mesh->add_def_name("Body");
    // Only names whose flag is set are written: index 1 is Body, so Wheel is left out.
    def.mesh->def_name_flags[1] = 1;
    def.save(&MeshFile::save_def);
    EXPECT_EQ(read_file("a.def"), "Body\n");

    Small info("a.info");
    info.save(&MeshFile::save_info);
    // An empty mesh gives zero throughout. The same six lines must appear in the file and on
    // stdout.
    const std::string six = "triangles: 0\nquads: 0\nother polygons: 0\ncomponents: 0\neuler number: 0\ngenus: 0\n";
    EXPECT_EQ(read_file("a.info"), six);
    EXPECT_TRUE(contains(info.out, six)) << info.out;

    Small stubs("x");
    stubs.save(&MeshFile::save_ray);
    EXPECT_EQ(stubs.out, "MeshFile::save_ray(x)\nError: program compiled without topology info\n");
    stubs.load(&MeshFile::load_mesh);
    EXPECT_EQ(stubs.result, 0);
    EXPECT_EQ(stubs.out, "MeshFile::load_mesh(x)\nError: program compiled without topology support\n");
    stubs.save(&MeshFile::save_gts);
    EXPECT_EQ(stubs.out, "save_gts(x)\n");
    // The stubs print their text and must not create a file under the name they were given.
    EXPECT_FALSE(std::filesystem::exists("x"));
}

struct PrefixCase {
    const char* name;
    int (MeshFile::*load)();
    std::string file;
};

// The two binary entries end in the middle of a record: 80 bytes are three records of 24 and 8
// more, 30 bytes are two points of 12 and 6 more. Their prefixes thus cover both whole and partial
// records.
const PrefixCase kPrefixCases[] = {
    {"ug", &MeshFile::load_ug, "v a 0 0 0;\nv b 1 0 0;\nv c 0 1 0;\nf t ( a b c );\n"},
    {"jot", &MeshFile::load_jot, "3\n0 0 0\n1 0 0\n0 1 0\n1\n0 1 2\n0\n0\n#BEGIN TEXCOORDS_2\n0\nEND_TEXCOORDS2\n"},
    {"brep", &MeshFile::load_brep,
     "1.0 ASCII BREP\nMaybeTexture Colors Normals\n0 0 1 -1\n0 3 0 -2\n1 1 1 -3\n0 0 1 -4\n1 0 0 -3\n0 0 0 0 0 1\n"
     "0 0 1 -4\n1 0 0 -3\n1 0 0 0 0 0\n"},
    {"pov", &MeshFile::load_pov, "mesh { triangle { <0,0,0>, <1,0,0>, <0,1,0> texture { T } } }\n"},
    {"nverts", &MeshFile::load_nverts, "nverts: 3\nnconn: 1\nvert: 0 0 0\nvert: 1 0 0\nvert: 0 1 0\n"},
    {"vtk", &MeshFile::load_vtk, "# vtk\nt\nASCII\nDATASET POLYDATA\nPOINTS 3 float\n0 0 0 1 0 0 0 1 0\nPOLYGONS 1 4\n3 0 1 2\n"},
    {"gts", &MeshFile::load_gts, "3 3 1\n0 0 0\n1 0 0\n0 1 0\n1 2\n2 3\n3 1\n1 2 3\n"},
    {"poly", &MeshFile::load_poly, "# p\n3 2 0 0\n0 0 0\n1 1 0\n2 0 1\n1 0\n0 0 1\n0\n"},
    {"binary", &MeshFile::load_triangles_binary, std::string(80, '\x3f')},
    {"bpts", &MeshFile::load_bpts, std::string(30, '\x3f')},
};

void PrintTo(const PrefixCase& c, std::ostream* os)
{
    *os << c.name;
}

class SmallPrefixTest : public InTempDir, public testing::WithParamInterface<PrefixCase> {};

// Every prefix of a small valid file reads cleanly (run under the sanitizer build).
TEST_P(SmallPrefixTest, EveryPrefixReadsCleanly)
{
    const PrefixCase& c = GetParam();
    // The bpts case changes this process-wide value, so it is put back after the loop for the
    // tests that follow.
    const int saved = MySphere::complexity;
    // Runs from the empty file to the complete text, which is itself the last prefix tried.
    for (size_t n = 0; n <= c.file.size(); n++) {
        // A new object for every length, so no mesh carries over from the shorter prefix; the file
        // is rewritten each time.
        Small small(write_file("p.small", c.file.substr(0, n)));
        // Broken input may well produce error messages; they are collected and dropped because
        // only the outcome counts here.
        testing::internal::CaptureStderr();
        small.load(c.load);
        testing::internal::GetCapturedStderr();
        // result starts at -1, so this also shows that the reader returned a value.
        ASSERT_TRUE(small.result == 0 || small.result == 1) << n;
        for (const Face& f : small.mesh->faces)
            for (int v : f.vertex_indices)
                ASSERT_TRUE(v >= 0 && size_t(v) < small.mesh->vertices.size()) << n;
    }
    MySphere::complexity = saved;
}

INSTANTIATE_TEST_SUITE_P(SmallFormats, SmallPrefixTest, testing::ValuesIn(kPrefixCases), CaseName());

}  // namespace
