// Models whose faces are large polygons, fanned from their first corner into
// long thin triangles, or whose fans cover the grid many times over: the
// exact method's work follows the faces' outlines and the grid's area, so
// each one voxelizes at a grid where charging whole bounding boxes refused it.
#include "kubrel_runner.h"

#include "case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

std::string text_of(const Point& p)
{
    std::ostringstream out;
    out.precision(7);
    out << p.x << " " << p.y << " " << p.z;
    return out.str();
}

// k corners on a circle of radius 1 around (0, y, 0) in a plane of constant y.
std::vector<Point> circle(int k, double y)
{
    std::vector<Point> corners;
    for (int i = 0; i < k; i++)
        corners.push_back({std::cos(2 * M_PI * i / k), y, std::sin(2 * M_PI * i / k)});
    return corners;
}

// A disc of k triangles fanned from its centre, as ASCII STL.
std::string fan_stl(int k)
{
    std::string text = "solid fan\n";
    const std::vector<Point> rim = circle(k, 0);
    for (int i = 0; i < k; i++) {
        Point a = rim[i], b = rim[(i + 1) % k];
        a.y = 0.1 * a.z;
        b.y = 0.1 * b.z;
        text += "facet normal 0 0 0\n outer loop\n";
        for (const Point& p : {Point{0, 0, 0}, a, b})
            text += "  vertex " + text_of(p) + "\n";
        text += " endloop\nendfacet\n";
    }
    return text + "endsolid fan\n";
}

// An Extrusion of a closed circle of k points along a short spine: two flat
// caps of k corners.
std::string cap_wrl(int k)
{
    std::ostringstream section;
    section.precision(7);
    for (int i = 0; i <= k; i++)
        section << std::cos(2 * M_PI * i / k) << " " << std::sin(2 * M_PI * i / k) << ", ";
    return "#VRML V2.0 utf8\nShape { geometry Extrusion { spine [ 0 0 0, 0 0.3 0 ] crossSection [ " +
           section.str() + "] } }\n";
}

// Prisms of k-gons, their bottoms at the given heights and 0.05 thick, as OBJ.
std::string prisms_obj(int k, const std::vector<double>& bottoms, double thickness)
{
    std::string vertices, faces;
    int base = 1;
    for (double y : bottoms) {
        for (double at : {y, y + thickness})
            for (const Point& p : circle(k, at))
                vertices += "v " + text_of(p) + "\n";
        std::string bottom = "f", top = "f";
        for (int i = 0; i < k; i++) {
            bottom += " " + std::to_string(base + k - 1 - i);
            top += " " + std::to_string(base + k + i);
            const int j = (i + 1) % k;
            faces += "f " + std::to_string(base + i) + " " + std::to_string(base + j) + " " +
                     std::to_string(base + k + j) + " " + std::to_string(base + k + i) + "\n";
        }
        faces += bottom + "\n" + top + "\n";
        base += 2 * k;
    }
    return vertices + faces;
}

// Combs of the given teeth in four planes, their first corner at the back:
// the fan of each covers it many times over.
std::vector<std::vector<Point>> combs(int teeth)
{
    std::vector<std::vector<Point>> polygons;
    for (double tilt : {1.0, 0.8, 0.6, 0.4}) {
        std::vector<Point> corners = {{0, 0, 0}};
        for (int t = 0; t < teeth; t++) {
            const double x0 = (2 * t + 0.5) / (2 * teeth), x1 = (2 * t + 1.5) / (2 * teeth);
            for (auto [x, z] : {std::pair{x0, 0.05}, {x0, 1.0}, {x1, 1.0}, {x1, 0.05}})
                corners.push_back({x, tilt * z + (1 - tilt) * x * 0.3, z});
        }
        corners.push_back({1, 0.3 * (1 - tilt), 0});
        polygons.push_back(corners);
    }
    return polygons;
}

std::string combs_obj(int teeth)
{
    std::string vertices, faces;
    int base = 1;
    for (const std::vector<Point>& polygon : combs(teeth)) {
        faces += "f";
        for (const Point& p : polygon) {
            vertices += "v " + text_of(p) + "\n";
            faces += " " + std::to_string(base++);
        }
        faces += "\n";
    }
    return vertices + faces;
}

std::string combs_ply(int teeth)
{
    const std::vector<std::vector<Point>> polygons = combs(teeth);
    std::string vertices, faces;
    int base = 0, count = 0;
    for (const std::vector<Point>& polygon : polygons) {
        faces += std::to_string(polygon.size());
        for (const Point& p : polygon) {
            vertices += text_of(p) + "\n";
            faces += " " + std::to_string(base++);
            count++;
        }
        faces += "\n";
    }
    return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(count) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(polygons.size()) + "\nproperty list int int vertex_indices\nend_header\n" + vertices +
           faces;
}

struct HonestCase {
    const char* name;
    const char* file;
    int grid;
    std::function<std::string()> text;

    friend void PrintTo(const HonestCase& c, std::ostream* out) { *out << c.name; }
};

const HonestCase kHonestModels[] = {
    {"FanDisc", "fan.stl", 512, [] { return fan_stl(1000); }},
    {"ExtrusionWithALargeCap", "cap.wrl", 512, [] { return cap_wrl(600); }},
    {"Cylinder256", "cylinder.obj", 512, [] { return prisms_obj(256, {0}, 2); }},
    {"PlatesOf1000Gons", "plates.obj", 128,
     [] { return prisms_obj(1000, {0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75}, 0.05); }},
    {"LargePolygonsObj", "combs.obj", 128, [] { return combs_obj(200); }},
    {"LargePolygonsPly", "combs.ply", 128, [] { return combs_ply(200); }},
};

class HonestModelTest : public KubrelTest, public ::testing::WithParamInterface<HonestCase> {};

TEST_P(HonestModelTest, VoxelizesExactly)
{
    const HonestCase& c = GetParam();
    std::ofstream(dir / c.file) << c.text();
    KubrelRun result = run({"-e", "-d", std::to_string(c.grid), c.file});
    EXPECT_EQ(result.status, 0) << result.out.substr(0, 3000);
    EXPECT_EQ(result.out.find("Error"), std::string::npos) << result.out.substr(0, 3000);
    EXPECT_TRUE(has_line(result.out, "done"));
}

INSTANTIATE_TEST_SUITE_P(Kubrel, HonestModelTest, ::testing::ValuesIn(kHonestModels), CaseName());

}  // namespace
